/*
 * Builds a station whose playlist page shows a later hour on each request, and the song lists that
 * go with those hours.
 */
#include "tests/support/changing_station.h"

#include <cstdio>

#include "tests/support/station_fixture.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kFixtures = VANTIRO_FIXTURE_DIR;

}  // namespace

std::vector<PlaylistEntry> songsOfHour(int hour) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d:", hour % 100);
  std::vector<PlaylistEntry> songs = kPlaylistSongs;
  // Only the hour and its colon, three characters, are swapped: hour 7 puts "07:" in front of the
  // minutes the fixture song already has.
  for (PlaylistEntry& song : songs) song.time.replace(0, 3, prefix);
  return songs;
}

std::vector<PlaylistEntry> songsOfHours(int first, int last) {
  std::vector<PlaylistEntry> songs;
  for (int hour = first; hour <= last; ++hour) songs = joined(songs, songsOfHour(hour));
  return songs;
}

ChangingStation::ChangingStation() {
  static const std::string playlistPage = readFile(kFixtures + "/station/core/playlist.php3");
  static const std::string startPage = readFile(kFixtures + "/station/core/index.html");
  server.serve("/core/", okResponse(startPage));
  server.serveOthers([this](const std::string&) {
    char prefix[12];
    // The counter yields its old value, so the first page keeps hour 00 and the second gets 01;
    // after 99 it wraps to 00.
    std::snprintf(prefix, sizeof prefix, "2026 %02d:", served++ % 100);
    return okResponse(replaceAll(playlistPage, "2026 00:", prefix));
  });
}
