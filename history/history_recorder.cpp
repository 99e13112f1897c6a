#include "history/history_recorder.h"

#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "history/play_start.h"
#include "platform/time_zone.h"
#include "text/case_folding.h"
#include "text/station_text.h"

namespace {

// Between artist and title, so that a text found in neither is not found
// across the two.
constexpr char kFieldSeparator = '\n';

}  // namespace

std::string searchTextOf(const std::string& artist, const std::string& title) {
  return foldCase(utf8Text(removeEscapingBackslashes(artist), ControlCharacters::kept)) +
         kFieldSeparator +
         foldCase(utf8Text(removeEscapingBackslashes(title), ControlCharacters::kept));
}

namespace {

// No start, in the list of a run's starts.
constexpr std::int64_t kNoStart = std::numeric_limits<std::int64_t>::min();

// The start of each row of `songs`, in their order. Each page lists its
// newest song first, which PageSongs holds last (the playlist page's rows
// are handed over from the bottom one up, a live mix's songs in the order
// they played), so each page is resolved from its last row back.
std::vector<std::int64_t> startsOf(const PageSongs& songs, std::int64_t nowUnixSeconds) {
  const ZoneScope stationZone(kStationTimeZone);
  std::vector<std::int64_t> starts(songs.size(), kNoStart);
  for (const bool liveMix : {false, true}) {
    std::vector<std::pair<std::size_t, std::string_view>> cells;
    std::size_t row = 0;
    songs.forEach([&](const PageSong& song) {
      if (song.fromLiveMix == liveMix) cells.emplace_back(row, song.timeCell);
      ++row;
    });
    PageStarts page(nowUnixSeconds);
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
      starts[cell->first] = page.next(cell->second).value_or(kNoStart);
    }
  }
  return starts;
}

}  // namespace

PlaySource playsOfRun(const PageSongs& songs, const std::optional<std::string>& show,
                      std::int64_t nowUnixSeconds) {
  auto starts = std::make_shared<const std::vector<std::int64_t>>(startsOf(songs, nowUnixSeconds));
  return [&songs, &show, nowUnixSeconds, starts](const PlayVisitor& visit) {
    HistoryPlay play;
    play.show = show;
    play.firstSeen = nowUnixSeconds;
    std::optional<PageSong> previous;
    std::size_t row = 0;
    songs.forEach([&](const PageSong& song) {
      const std::int64_t start = (*starts)[row++];
      // A row the same as the one before it is the same play; a page of many
      // such rows costs one.
      if (previous && previous->timeCell == song.timeCell && previous->artist == song.artist &&
          previous->title == song.title && previous->fromLiveMix == song.fromLiveMix) {
        return;
      }
      previous = song;
      play.start = start == kNoStart ? std::nullopt : std::optional<std::int64_t>(start);
      play.timeCell = song.timeCell;
      play.artist = song.artist;
      play.title = song.title;
      play.page = song.fromLiveMix ? HistoryPage::liveMix : HistoryPage::playlist;
      play.searchText = searchTextOf(play.artist, play.title);
      visit(play);
    });
  };
}
