/*
 * Turns the songs read from a page into plays for the history, one per song and in the same order,
 * each with its start time and a folded text for searching.
 */
#include "app/history_recorder.h"

#include "app/case_folding.h"
#include "app/entry_output.h"
#include "app/utf8_output.h"
#include "platform/time_zone.h"
#include "store/play_start.h"

namespace {

// Between artist and title, so that a text found in neither is not found
// across the two.
constexpr char kFieldSeparator = '\n';

}  // namespace

std::string searchTextOf(const std::string& artist, const std::string& title) {
  // Escapes are removed before folding, so a search meets the plain text.
  return foldCase(utf8Text(withoutEscapes(artist))) + kFieldSeparator +
         foldCase(utf8Text(withoutEscapes(title)));
}

std::vector<HistoryPlay> playsOfRun(const PageSongs& songs, const std::optional<std::string>& show,
                                    std::int64_t nowUnixSeconds) {
  // Must stand before the loop: the time cells are to be resolved in the station's zone, not the
  // machine's.
  const ZoneScope stationZone(kStationTimeZone);
  std::vector<HistoryPlay> plays;
  plays.reserve(songs.size());
  for (const PageSong& song : songs) {
    HistoryPlay play;
    play.start = resolvePlayStart(song.timeCell, nowUnixSeconds);
    play.timeCell = song.timeCell;
    play.artist = song.artist;
    play.title = song.title;
    play.show = show;
    play.firstSeen = nowUnixSeconds;
    play.page = song.fromLiveMix ? HistoryPage::liveMix : HistoryPage::playlist;
    play.searchText = searchTextOf(song.artist, song.title);
    plays.push_back(std::move(play));
  }
  return plays;
}
