#include "history/history_recorder.h"

#include <optional>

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

PlaySource playsOfRun(const PageSongs& songs, const std::optional<std::string>& show,
                      std::int64_t nowUnixSeconds) {
  return [&songs, &show, nowUnixSeconds](const PlayVisitor& visit) {
    const ZoneScope stationZone(kStationTimeZone);
    HistoryPlay play;
    play.show = show;
    play.firstSeen = nowUnixSeconds;
    std::optional<PageSong> previous;
    songs.forEach([&](const PageSong& song) {
      // A row the same as the one before it is the same play; a page of many
      // such rows costs one.
      if (previous && previous->timeCell == song.timeCell && previous->artist == song.artist &&
          previous->title == song.title && previous->fromLiveMix == song.fromLiveMix) {
        return;
      }
      previous = song;
      play.start = resolvePlayStart(song.timeCell, nowUnixSeconds);
      play.timeCell = song.timeCell;
      play.artist = song.artist;
      play.title = song.title;
      play.page = song.fromLiveMix ? HistoryPage::liveMix : HistoryPage::playlist;
      play.searchText = searchTextOf(play.artist, play.title);
      visit(play);
    });
  };
}
