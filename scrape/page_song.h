#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A complete song row of a station page as the page shows it: the time cell
// whole (the playlist page's weekday and all), artist and title as read.
struct PageSong {
  std::string_view timeCell;
  std::string_view artist;
  std::string_view title;
  bool fromLiveMix = false;  // a live mix's page, else the playlist page
};

// The song rows a run has read, in the order read. They are kept as the
// store keeps its records, so that a live-mix page of a quarter of a million
// empty songs costs a few megabytes, not a hundred.
class PageSongs {
 public:
  void add(std::string_view timeCell, std::string_view artist, std::string_view title,
           bool fromLiveMix);
  std::size_t size() const { return fromLiveMix_.size(); }
  // Calls `visit` with each row, in the order read; the views last as long
  // as the rows.
  template <typename Visit>
  void forEach(Visit visit) const {
    std::size_t at = 0;
    for (std::size_t i = 0; i < size(); ++i) {
      PageSong song;
      song.timeCell = next(at);
      song.artist = next(at);
      song.title = next(at);
      song.fromLiveMix = fromLiveMix_[i];
      visit(song);
    }
  }

 private:
  std::string_view next(std::size_t& at) const;

  std::string records_;
  std::vector<bool> fromLiveMix_;
};
