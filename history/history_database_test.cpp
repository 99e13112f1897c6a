/*
 * Runs HistoryDatabase against real SQLite files in a temporary directory and compares what comes
 * back with expected lines. The tests store plays through record, which opens a writing
 * connection, commits one transaction and closes again; they then read on a separate connection,
 * so the results come from the file and not from state held in memory. The fixture's path names
 * the file that both sides open, and a test may point it elsewhere. Times are offsets from
 * kMorning, so expectations can be written as small numbers of hours, songs or minutes. The tests
 * of newer and version 1 files also need the sqlite3 program.
 */
#include "history/history_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/manual_clock.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/version1_history.h"

namespace {

// Long enough to be measured and short enough to sit out: the test with a second writer waits for
// all of it and uses it as its lower bound.
constexpr std::chrono::milliseconds kQuickWait{200};
constexpr std::int64_t kHour = 3600;
// Tuesday 22 December 2026, 07:00 UTC.
constexpr std::int64_t kMorning = 1797922800;

// Builds a play with every field set. The search text is not folded, so searches must match the
// case given here: "a" finds the song A/a through its title, not its artist.
HistoryPlay play(std::optional<std::int64_t> start, const std::string& artist,
                 const std::string& title, std::int64_t seen = kMorning) {
  HistoryPlay p;
  p.start = start;
  p.timeCell = start ? "Di " + std::to_string(*start % 86400 / 3600) + ":00" : "??";
  p.artist = artist;
  p.title = title;
  p.show = std::string("Morgenshow");
  p.firstSeen = seen;
  p.searchText = artist + "\n" + title;
  return p;
}

class HistoryDatabaseTest : public ::testing::Test {
 protected:
  // Plays one run: true only if the lock, the recording and the commit all succeed. The connection
  // closes on return, so a failed run leaves no transaction open.
  bool record(const std::vector<HistoryPlay>& plays) {
    HistoryDatabase database(path, HistoryDatabase::Access::write, kQuickWait);
    return database.begin() && database.recordRun(plays) && database.commit();
  }

  // The query's lines: "artist/title" for a play, "gap from-to" in hours
  // after kMorning for a stretch not watched.
  std::vector<std::string> lines(const HistoryFilter& filter) {
    HistoryDatabase database(path, HistoryDatabase::Access::read, kQuickWait);
    const std::optional<std::vector<HistoryItem>> items = database.items(filter);
    // A marker line keeps a failed query from passing as an empty result, which some cases expect.
    if (!items) return {"<failed>"};
    std::vector<std::string> result;
    for (const HistoryItem& item : *items) {
      result.push_back(item.play ? item.play->artist + "/" + item.play->title
                                 : "gap " + std::to_string((item.gap->from - kMorning) / kHour) +
                                       "-" + std::to_string((item.gap->to - kMorning) / kHour));
    }
    return result;
  }

  // Must stay declared before path, whose initialiser calls it; members are initialised in the
  // order of their declaration.
  TempDir dir;
  // Not const, because the test of commit orders points it at a fresh directory for each order.
  std::string path = dir.file(kHistoryFileName);
};

// A filter for the songs whose search text holds `text`, within the other
// filters given.
HistoryFilter finding(const std::string& text, std::optional<std::int64_t> since = std::nullopt,
                      std::optional<std::uint32_t> newest = std::nullopt) {
  HistoryFilter filter;
  filter.since = since;
  filter.find = text;
  filter.newest = newest;
  return filter;
}

TEST_F(HistoryDatabaseTest, RecordsEachPlayOnceKeepsRepeatsAndMarksWhatNoRunWatched) {
  // Three runs: the second sees two of the first's songs again and one new;
  // the third comes after hours nobody watched, and hears A again.
  ASSERT_TRUE(record({play(kMorning + 2 * kHour, "C", "c"), play(kMorning + kHour, "B", "b"),
                      play(kMorning, "A", "a")}));
  ASSERT_TRUE(record({play(kMorning + 3 * kHour, "D", "d"), play(kMorning + 2 * kHour, "C", "c"),
                      play(kMorning + kHour, "B", "b")}));
  ASSERT_TRUE(record({play(kMorning + 9 * kHour, "A", "a"), play(kMorning + 8 * kHour, "E", "e")}));
  // A cell without a time: one play per cell text and song, placed when seen.
  ASSERT_TRUE(record({play(std::nullopt, "F", "f", kMorning + 10 * kHour)}));
  ASSERT_TRUE(record({play(std::nullopt, "F", "f", kMorning + 11 * kHour)}));

  // The first two runs watched hours 0 to 2 and 1 to 3, which merge into 0 to 3; the third watched
  // 8 to 9. What remains between them is the gap 3-8.
  const std::vector<std::string> all = {"A/a", "B/b", "C/c", "D/d", "gap 3-8", "E/e", "A/a", "F/f"};
  struct Case {
    const char* name;
    HistoryFilter filter;
    std::vector<std::string> want;
  } cases[] = {
      {"everything", {}, all},
      {"since",
       {kMorning + 3 * kHour, std::nullopt, std::nullopt, std::nullopt},
       {"D/d", "gap 3-8", "E/e", "A/a", "F/f"}},
      {"until, both ends inclusive",
       {kMorning + kHour, kMorning + 3 * kHour, {}, {}},
       {"B/b", "C/c", "D/d"}},
      {"find, with the gap between the plays found", finding("a"), {"A/a", "gap 3-8", "A/a"}},
      {"find three characters through the index", finding("A\na"), {"A/a", "gap 3-8", "A/a"}},
      {"find that matches nothing", finding("zzz"), {}},
      {"the newest two, oldest first", {{}, {}, {}, 2u}, {"A/a", "F/f"}},
      {"newest with since and find", finding("a", kMorning + kHour, 1u), {"A/a"}},
      {"a window inside the gap", {kMorning + 4 * kHour, kMorning + 5 * kHour, {}, {}}, {}},
      {"since inside the gap",
       {kMorning + 5 * kHour, {}, {}, {}},
       {"gap 3-8", "E/e", "A/a", "F/f"}},
      {"until inside the gap",
       {{}, kMorning + 5 * kHour, {}, {}},
       {"A/a", "B/b", "C/c", "D/d", "gap 3-8"}},
  };
  // A gap is printed with its full ends even when since or until falls inside it, but a window
  // wholly inside it gives no line at all. The newest two begin at A in hour 9, so the gap before
  // them is left out. "A\na" has exactly three characters, the least the trigram index can look
  // up, while "a" is too short for it.
  for (const Case& c : cases) EXPECT_EQ(lines(c.filter), c.want) << c.name;
}

// Only those who may write a new history may read it or its WAL and WAL
// index: a user who could open them could hold SQLite's locks on them.
TEST_F(HistoryDatabaseTest, ANewHistoryIsReadOnlyByThoseWhoMayWriteIt) {
  // Group and others keep their read bit only where the umask also leaves them the write bit. With
  // 022, 0666 would become 0644, but the expected mode is 0600; with 002, 0664 becomes 0660.
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0600}, {002, 0660}, {000, 0666}, {077, 0600}};
  for (const auto& c : cases) {
    // The mode is settled when a file is created, so all three files must go before each case. In
    // the first round there is nothing to remove, and the result is ignored.
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    // The umask belongs to the whole process. It is put back before the assertion below, which
    // would leave the test at once on failure and carry the changed mask into later tests.
    const mode_t before = ::umask(c.umask);
    const bool recorded = record({play(kMorning, "a", "x")});
    ::umask(before);
    ASSERT_TRUE(recorded) << std::oct << c.umask;
    // The WAL and its index can still be examined after the connection has closed because the
    // journal is kept between runs.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      struct stat status = {};
      ASSERT_EQ(::stat((path + suffix).c_str(), &status), 0) << suffix;
      EXPECT_EQ(status.st_mode & 0777, c.mode) << std::oct << c.umask << suffix;
    }
  }
}

TEST_F(HistoryDatabaseTest, SongCountsPutTheMostPlayedFirstAndTiesTheLatestPlayed) {
  // A played twice, last at hour 2; B and C played once, at hours 1 and 3, so C leads their tie.
  // From hour 1 on, A's first play drops out, all three have one play, and the order becomes C, A,
  // B.
  ASSERT_TRUE(record({play(kMorning, "A", "a"), play(kMorning + kHour, "B", "b"),
                      play(kMorning + 2 * kHour, "A", "a"), play(kMorning + 3 * kHour, "C", "c")}));
  struct Case {
    const char* name;
    HistoryFilter filter;
    std::vector<std::string> want;
  } cases[] = {
      {"all", {}, {"2 A 2", "1 C 3", "1 B 1"}},
      {"since", {kMorning + kHour, {}, {}, {}}, {"1 C 3", "1 A 2", "1 B 1"}},
      {"the first one", {{}, {}, {}, 1u}, {"2 A 2"}},
      {"find", finding("b"), {"1 B 1"}},
  };
  for (const Case& c : cases) {
    HistoryDatabase database(path, HistoryDatabase::Access::read, kQuickWait);
    const std::optional<std::vector<SongCount>> counts = database.songCounts(c.filter);
    ASSERT_TRUE(counts) << c.name;
    std::vector<std::string> got;
    for (const SongCount& count : *counts) {
      // The last start is read unchecked, which holds because every play recorded here has one.
      got.push_back(std::to_string(count.count) + " " + count.artist + " " +
                    std::to_string((*count.lastStart - kMorning) / kHour));
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(HistoryDatabaseTest, PlaysKeepTheirBytesAsRead) {
  // The explicit length of 7 keeps the NUL and the K behind it. The byte F6 is not valid UTF-8,
  // and the title holds backslashes, quotes and an undecoded entity, so any conversion or quoting
  // on the way would show.
  HistoryPlay raw = play(kMorning, std::string("Bj\xf6rn\0K", 7), "\\'Caf&eacute;\\'");
  raw.show.reset();
  raw.page = HistoryPage::liveMix;
  ASSERT_TRUE(record({raw}));
  HistoryDatabase database(path, HistoryDatabase::Access::read, kQuickWait);
  const std::optional<std::vector<HistoryItem>> items = database.items({});
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
  // This can hold only if the comparison leaves out searchText, which raw has set and a query
  // leaves empty.
  EXPECT_EQ(items->front().play, raw);
}

TEST_F(HistoryDatabaseTest, FilesItCannotUseAreLeftAsTheyWere) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a database", "this is not an SQLite database, but a text of some length\n"},
      {"a header and garbage", std::string("SQLite format 3\0", 16) + std::string(4080, '\x5A')},
  };
  // The second file has the 16 header bytes SQLite looks for, with their final NUL, and 4080 bytes
  // of filler, 4096 in all, so it gets past a check of the header text alone.
  for (const Case& c : cases) {
    writeFile(path, c.bytes);
    EXPECT_FALSE(record({play(kMorning, "A", "a")})) << c.name;
    EXPECT_EQ(readFile(path), c.bytes) << c.name;
    HistoryDatabase reader(path, HistoryDatabase::Access::read, kQuickWait);
    EXPECT_FALSE(reader.items({})) << c.name;
  }
}

TEST_F(HistoryDatabaseTest, AFileFromANewerProgramIsLeftAlone) {
  ASSERT_TRUE(record({play(kMorning, "A", "a")}));
  // Raises user_version one above what this program knows, on a file that is otherwise a valid
  // history, so the version alone must cause the refusal.
  const std::string shell =
      "sqlite3 '" + path + "' 'PRAGMA user_version = " + std::to_string(kHistorySchemaVersion + 1) +
      "'";
  ASSERT_EQ(std::system(shell.c_str()), 0) << "the sqlite3 program is needed";
  // Read after the sqlite3 program has changed the file, so the comparison covers only what the
  // refused run might write.
  const std::string before = readFile(path);
  EXPECT_FALSE(record({play(kMorning + kHour, "B", "b")}));
  EXPECT_EQ(readFile(path), before);
}

TEST_F(HistoryDatabaseTest, AWriterWaitsForAnotherOnlyAsLongAsItsWait) {
  ASSERT_TRUE(record({play(kMorning, "A", "a")}));
  // begin() takes the write lock, and this connection keeps it until its commit below, so the run
  // in the inner block has to wait and give up.
  HistoryDatabase holder(path, HistoryDatabase::Access::write, kQuickWait);
  ASSERT_TRUE(holder.begin());
  const std::vector<HistoryPlay> next = {play(kMorning + kHour, "B", "b"),
                                         play(kMorning, "A", "a")};
  {
    const ManualClock clock;
    EXPECT_FALSE(record(next));
    EXPECT_GE(clock.elapsed(), kQuickWait) << "the busy wait lasts the whole wait";
    EXPECT_LT(clock.elapsed(), kQuickWait + std::chrono::seconds(1));
  }
  ASSERT_TRUE(holder.commit());
  // The same plays go in once the lock is free. A was stored at the start and is not doubled, so
  // the history holds A and B.
  EXPECT_TRUE(record(next));
  EXPECT_EQ(lines({}), std::vector<std::string>({"A/a", "B/b"}));
}

TEST_F(HistoryDatabaseTest, AnyOrderOfCommitsGivesTheGapsOfTheSortedOrder) {
  // Songs four minutes apart; each run reads three of them, newest first,
  // one minute after the newest began. The run of songs 2-4 fills what the
  // runs before and after it left; nobody watched songs 7 and 8.
  constexpr std::int64_t kSong = 240;
  // One run's page, newest song first. The run's clock is 60 seconds after its newest start, so
  // songs 0 to 2 are watched from second 0 to 480 + 60 = 540.
  const auto window = [&](int oldest, int newest) {
    std::vector<HistoryPlay> run;
    for (int i = newest; i >= oldest; --i) {
      run.push_back(
          play(kMorning + i * kSong, "S" + std::to_string(i), "s", kMorning + newest * kSong + 60));
    }
    return run;
  };
  // In seconds the runs watched 0-540, 960-1500, 480-1020 and 2160-2460. The third overlaps the
  // first two, joining them into 0-1500, and leaves 1500-2160 unwatched. Integer division by 240
  // turns that into S6-S9.
  const std::vector<std::vector<HistoryPlay>> runs = {window(0, 2), window(4, 6), window(2, 4),
                                                      window(9, 10)};
  const auto historyLines = [&] {
    HistoryDatabase database(path, HistoryDatabase::Access::read, kQuickWait);
    std::vector<std::string> result;
    // A failed query becomes an empty list here, which matches none of the expected lists.
    for (const HistoryItem& item : database.items({}).value_or(std::vector<HistoryItem>())) {
      result.push_back(item.play ? item.play->artist
                                 : "gap S" + std::to_string((item.gap->from - kMorning) / kSong) +
                                       "-S" + std::to_string((item.gap->to - kMorning) / kSong));
    }
    return result;
  };
  // Must start sorted: next_permutation then goes through all 24 orders before it returns false.
  std::vector<std::size_t> order = {0, 1, 2, 3};
  do {
    TempDir fresh;
    path = fresh.file(kHistoryFileName);
    std::string trace = "committed in the order";
    for (const std::size_t run : order) {
      ASSERT_TRUE(record(runs[run]));
      trace += " " + std::to_string(run);
    }
    EXPECT_EQ(historyLines(), std::vector<std::string>({"S0", "S1", "S2", "S3", "S4", "S5", "S6",
                                                        "gap S6-S9", "S9", "S10"}))
        << trace;
  } while (std::next_permutation(order.begin(), order.end()));

  // Before the run of songs 2-4 commits, what lies between is not watched.
  TempDir fresh;
  path = fresh.file(kHistoryFileName);
  // Without the run that joins them, 540 to 960 stays unwatched, which prints as S2-S4.
  ASSERT_TRUE(record(runs[0]) && record(runs[1]));
  EXPECT_EQ(historyLines(),
            std::vector<std::string>({"S0", "S1", "S2", "gap S2-S4", "S4", "S5", "S6"}));
}

TEST_F(HistoryDatabaseTest, SongsAreCountedByTheirFoldedTextInTheSpellingPlayedLast) {
  HistoryPlay upper = play(kMorning, "GRO\xE1\xBA\x9E", "x");
  upper.searchText = "gro\xC3\x9F\nx";
  HistoryPlay lower = play(kMorning + kHour, "gro\xC3\x9F", "x");
  lower.searchText = "gro\xC3\x9F\nx";
  HistoryPlay other = play(kMorning + 2 * kHour, "B", "b");
  // The upper-case spelling is the older play but is handed over last, so a tally that took the
  // spelling of the last play written, and not of the latest in time, would fail.
  ASSERT_TRUE(record({other, lower, upper}));
  // The empty filter can be answered from the tallies of all time, while a bounded one has to
  // count plays. The window takes in all three plays, so both must give the same counts and
  // spelling.
  for (const HistoryFilter& filter :
       {HistoryFilter{}, HistoryFilter{kMorning, kMorning + 3 * kHour, {}, {}}}) {
    HistoryDatabase database(path, HistoryDatabase::Access::read, kQuickWait);
    const std::optional<std::vector<SongCount>> counts = database.songCounts(filter);
    ASSERT_TRUE(counts);
    ASSERT_EQ(counts->size(), 2u);
    EXPECT_EQ(counts->front().count, 2);
    EXPECT_EQ(counts->front().artist, "gro\xC3\x9F");
    EXPECT_EQ(counts->front().lastStart, kMorning + kHour);
  }
}

TEST_F(HistoryDatabaseTest, AVersionOneFileIsMigratedInPlace) {
  // Version 1 as its program wrote it: a gap from 10:20 to 10:28 that a run
  // committed later partly filled, with a play at 10:24 that run saw first;
  // two spellings of one song; a song with U+0130 left unfolded.
  constexpr std::int64_t t = kMorning;  // 07:00 UTC
  // Minutes after t as SQL text; the expectations below use the same minutes.
  const auto at = [](int minutes) { return std::to_string(t + minutes * 60); };
  // The gap row spans minutes 220 to 228. The play at 224 was first seen at 229, so its run
  // watched 224 to 229, and only 220 to 224 may remain a gap. The text goes to the shell in double
  // quotes, so the literals here are single-quoted, and char() supplies the characters outside
  // ASCII.
  const std::string sql =
      std::string(kVersion1Schema) +
      "INSERT INTO songs VALUES (1, 'A', 'a', 'a' || char(10) || 'a'),"
      " (2, 'GRO' || char(7838), 'x', 'gro' || char(223) || char(10) || 'x'),"
      " (3, 'gro' || char(223), 'x', 'gro' || char(223) || char(10) || 'x'),"
      " (4, char(304) || 'stanbul', 'y', char(304) || 'stanbul' || char(10) || 'y');"
      "INSERT INTO song_search(song_search) VALUES ('rebuild');"
      "INSERT INTO plays(song, start, time_cell, first_seen, page, placed) VALUES"
      " (1, " +
      at(200) + ", 'c', " + at(201) + ", 1, " + at(200) +
      "),"
      " (2, " +
      at(208) + ", 'c', " + at(209) + ", 1, " + at(208) +
      "),"
      " (3, " +
      at(212) + ", 'c', " + at(213) + ", 1, " + at(212) +
      "),"
      " (4, " +
      at(220) + ", 'c', " + at(221) + ", 1, " + at(220) +
      "),"
      " (1, " +
      at(228) + ", 'c', " + at(237) + ", 1, " + at(228) +
      "),"
      " (1, " +
      at(236) + ", 'c', " + at(237) + ", 1, " + at(236) +
      "),"
      " (3, " +
      at(224) + ", 'c', " + at(229) + ", 1, " + at(224) +
      ");"
      "INSERT INTO gaps(from_start, to_start) VALUES (" +
      at(220) + ", " + at(228) +
      ");"
      "PRAGMA user_version = 1;";
  ASSERT_TRUE(shellOutput("sqlite3 '" + path + "' \"" + sql + "\"")) << "sqlite3 is needed";
  // An empty run still calls begin(), which migrates the file; with no plays to add, what is read
  // below comes from the migration alone.
  ASSERT_TRUE(record({}));

  HistoryDatabase database(path, HistoryDatabase::Access::read, kQuickWait);
  const std::optional<std::vector<HistoryItem>> items = database.items({});
  ASSERT_TRUE(items);
  std::vector<std::string> got;
  for (const HistoryItem& item : *items) {
    got.push_back(item.play ? std::to_string((*item.play->start - t) / 60)
                            : "gap " + std::to_string((item.gap->from - t) / 60) + "-" +
                                  std::to_string((item.gap->to - t) / 60));
  }
  // What the play at 224 shows was watched, from it to its run's clock, is
  // no longer a gap.
  EXPECT_EQ(got, std::vector<std::string>(
                     {"200", "208", "212", "220", "gap 220-224", "224", "228", "236"}));
  HistoryFilter find;
  // The stored search text begins with U+0130, so this plain i matches only if the migration
  // folded the text anew. The artist must still come back in its original spelling.
  find.find = "istanbul";
  const std::optional<std::vector<SongCount>> found = database.songCounts(find);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->front().artist, "\xC4\xB0stanbul");
  const std::optional<std::vector<SongCount>> counts = database.songCounts({});
  ASSERT_TRUE(counts);
  ASSERT_FALSE(counts->empty());
  // A played at 200, 228 and 236, the other song at 208, 212 and 224. Both have three plays, and A
  // comes first because 236 is later than 224.
  EXPECT_EQ(counts->front().count, 3);  // A
  EXPECT_EQ((*counts)[1].count, 3);     // the two spellings, the latest played at 224
  EXPECT_EQ((*counts)[1].artist, "gro\xC3\x9F");
  // Asks the sqlite3 program, not this class, whether the migration stamped both the application
  // id and the new version.
  EXPECT_EQ(shellOutput("sqlite3 '" + path + "' 'PRAGMA application_id; PRAGMA user_version'"),
            std::to_string(kHistoryApplicationId) + "\n2\n");
}

}  // namespace
