// Writes a history of many plays for the history benchmark: one transaction
// of prepared inserts through the history's own database code.
//
// Usage: history_fill DIRECTORY PLAYS SONGS NEWEST_START
// The plays lie five minutes apart, the newest at NEWEST_START (UTC
// seconds), over SONGS songs of SONGS / 10 artists; one artist, "Nordwand",
// has ten songs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/history_database.h"
#include "history/history_recorder.h"
#include "history/history_recording.h"

namespace {

constexpr std::int64_t kPlayInterval = 300;
const char* const kSyllables[] = {"ka",  "lo",  "mi",  "ne",  "ru",  "sa",  "to",  "vi",
                                  "den", "mar", "sol", "ber", "lin", "tor", "fel", "gra"};
const char* const kWeekdays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

std::string name(std::uint64_t seed, int syllables) {
  std::string text;
  for (int i = 0; i < syllables; ++i) {
    text += kSyllables[seed % 16];
    seed /= 16;
  }
  text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: history_fill DIRECTORY PLAYS SONGS NEWEST_START\n");
    return 2;
  }
  const std::string directory = argv[1];
  const std::int64_t plays = std::atoll(argv[2]);
  const std::int64_t songs = std::atoll(argv[3]);
  const std::int64_t newest = std::atoll(argv[4]);
  const PlaySource source = [&](const PlayVisitor& visit) {
    HistoryPlay play;
    play.show = std::string("Morgenshow");
    std::uint64_t random = 88172645463325252ull;
    for (std::int64_t i = plays - 1; i >= 0; --i) {
      random ^= random << 13;
      random ^= random >> 7;
      random ^= random << 17;
      const std::int64_t song =
          static_cast<std::int64_t>(random % static_cast<std::uint64_t>(songs));
      const std::int64_t artist = song / 10;
      play.start = newest - i * kPlayInterval;
      char cell[16];
      std::snprintf(cell, sizeof cell, "%s %02d:%02d", kWeekdays[(*play.start / 86400 + 4) % 7],
                    static_cast<int>(*play.start / 3600 % 24),
                    static_cast<int>(*play.start / 60 % 60));
      play.timeCell = cell;
      play.artist = artist == 0 ? "Nordwand" : name(static_cast<std::uint64_t>(artist) * 7919, 4);
      play.title = name(static_cast<std::uint64_t>(song) * 104729, 3) + " " +
                   name(static_cast<std::uint64_t>(song), 2);
      play.firstSeen = *play.start + kPlayInterval;
      play.searchText = searchTextOf(play.artist, play.title);
      visit(play);
    }
  };
  HistoryDatabase database(historyDatabasePath(directory), HistoryDatabase::Access::write,
                           kHistoryWait);
  if (!database.begin() || !database.recordRun(source) || !database.commit()) {
    std::fprintf(stderr, "history_fill: the history could not be written\n");
    return 1;
  }
  return 0;
}
