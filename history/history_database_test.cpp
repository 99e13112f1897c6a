#include "history/history_database.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::chrono::milliseconds kQuickWait{200};
constexpr std::int64_t kHour = 3600;
// Tuesday 22 December 2026, 07:00 UTC.
constexpr std::int64_t kMorning = 1797922800;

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
  bool record(const std::vector<HistoryPlay>& plays) {
    HistoryDatabase database(path, HistoryDatabase::Access::write, kQuickWait);
    return database.begin() && database.recordRun(plays) && database.commit();
  }

  // The query's lines: "artist/title" for a play, "gap from-to" in hours
  // after kMorning for a stretch not watched.
  std::vector<std::string> lines(const HistoryFilter& filter) {
    HistoryDatabase database(path, HistoryDatabase::Access::read, kQuickWait);
    const std::optional<std::vector<HistoryItem>> items = database.items(filter);
    if (!items) return {"<failed>"};
    std::vector<std::string> result;
    for (const HistoryItem& item : *items) {
      result.push_back(item.play ? item.play->artist + "/" + item.play->title
                                 : "gap " + std::to_string((item.gap->from - kMorning) / kHour) +
                                       "-" + std::to_string((item.gap->to - kMorning) / kHour));
    }
    return result;
  }

  TempDir dir;
  std::string path = dir.file(kHistoryFileName);
};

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
      {"find, with the gap between the plays found",
       {{}, {}, std::string("a"), {}},
       {"A/a", "gap 3-8", "A/a"}},
      {"find three characters through the index",
       {{}, {}, std::string("A\na"), {}},
       {"A/a", "gap 3-8", "A/a"}},
      {"find that matches nothing", {{}, {}, std::string("zzz"), {}}, {}},
      {"the newest two, oldest first", {{}, {}, {}, 2u}, {"A/a", "F/f"}},
      {"newest with since and find", {kMorning + kHour, {}, std::string("a"), 1u}, {"A/a"}},
      {"a window inside the gap", {kMorning + 4 * kHour, kMorning + 5 * kHour, {}, {}}, {}},
      {"since inside the gap",
       {kMorning + 5 * kHour, {}, {}, {}},
       {"gap 3-8", "E/e", "A/a", "F/f"}},
      {"until inside the gap",
       {{}, kMorning + 5 * kHour, {}, {}},
       {"A/a", "B/b", "C/c", "D/d", "gap 3-8"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(c.filter), c.want) << c.name;
}

TEST_F(HistoryDatabaseTest, SongCountsPutTheMostPlayedFirstAndTiesTheLatestPlayed) {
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
      {"find", {{}, {}, std::string("b"), {}}, {"1 B 1"}},
  };
  for (const Case& c : cases) {
    HistoryDatabase database(path, HistoryDatabase::Access::read, kQuickWait);
    const std::optional<std::vector<SongCount>> counts = database.songCounts(c.filter);
    ASSERT_TRUE(counts) << c.name;
    std::vector<std::string> got;
    for (const SongCount& count : *counts) {
      got.push_back(std::to_string(count.count) + " " + count.artist + " " +
                    std::to_string((*count.lastStart - kMorning) / kHour));
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(HistoryDatabaseTest, PlaysKeepTheirBytesAsRead) {
  HistoryPlay raw = play(kMorning, std::string("Bj\xf6rn\0K", 7), "\\'Caf&eacute;\\'");
  raw.show.reset();
  raw.page = HistoryPage::liveMix;
  ASSERT_TRUE(record({raw}));
  HistoryDatabase database(path, HistoryDatabase::Access::read, kQuickWait);
  const std::optional<std::vector<HistoryItem>> items = database.items({});
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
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
  const std::string shell =
      "sqlite3 '" + path + "' 'PRAGMA user_version = " + std::to_string(kHistorySchemaVersion + 1) +
      "'";
  ASSERT_EQ(std::system(shell.c_str()), 0) << "the sqlite3 program is needed";
  const std::string before = readFile(path);
  EXPECT_FALSE(record({play(kMorning + kHour, "B", "b")}));
  EXPECT_EQ(readFile(path), before);
}

TEST_F(HistoryDatabaseTest, AWriterWaitsForAnotherOnlyAsLongAsItsWait) {
  ASSERT_TRUE(record({play(kMorning, "A", "a")}));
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
  EXPECT_TRUE(record(next));
  EXPECT_EQ(lines({}), std::vector<std::string>({"A/a", "B/b"}));
}

}  // namespace
