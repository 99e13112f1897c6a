#include "history/history_recording.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kMorning = 1797922800;

HistoryPlay play(std::optional<std::int64_t> start, const std::string& artist, std::int64_t seen) {
  HistoryPlay p;
  p.start = start;
  p.timeCell = "Di 08:15";
  p.artist = artist;
  p.title = std::string("t\0\xff", 3);
  p.firstSeen = seen;
  p.searchText = artist;
  return p;
}

std::vector<std::string> artistsIn(const std::string& directory) {
  HistoryDatabase database(historyDatabasePath(directory), HistoryDatabase::Access::read,
                           kHistoryWait);
  std::vector<std::string> artists;
  for (const HistoryItem& item : database.items({}).value_or(std::vector<HistoryItem>())) {
    artists.push_back(item.play ? item.play->artist : "gap");
  }
  return artists;
}

TEST(HistoryRecordingTest, PendingRunsReadBackAsWrittenAndACutPlayIsDropped) {
  HistoryPlay withShow = play(kMorning, "A", kMorning);
  withShow.show = "";
  withShow.page = HistoryPage::liveMix;
  const std::vector<std::vector<HistoryPlay>> runs = {
      {withShow, play(std::nullopt, "B", kMorning)},
      {play(kMorning + kHour, "C", kMorning + kHour)},
  };
  const std::string bytes = encodePendingRun(playsOf(runs[0])) + encodePendingRun(playsOf(runs[1]));
  EXPECT_EQ(decodePendingRuns(bytes), runs);
  for (std::size_t cut = 1; cut < encodePendingRun(playsOf(runs[1])).size(); ++cut) {
    EXPECT_EQ(decodePendingRuns(bytes.substr(0, bytes.size() - cut)),
              std::vector<std::vector<HistoryPlay>>({runs[0]}))
        << "cut " << cut;
  }
}

TEST(HistoryRecordingTest, SongsThatFindTheDatabaseLockedAreRecordedByTheNextRun) {
  TempDir dir;
  const std::vector<HistoryPlay> first = {play(kMorning, "A", kMorning)};
  ASSERT_TRUE(recordHistory(dir.path(), playsOf(first)));
  {
    HistoryDatabase holder(historyDatabasePath(dir.path()), HistoryDatabase::Access::write,
                           kHistoryWait);
    ASSERT_TRUE(holder.begin());
    const std::vector<HistoryPlay> second = {play(kMorning + kHour, "B", kMorning + kHour),
                                             play(kMorning, "A", kMorning + kHour)};
    EXPECT_FALSE(recordHistory(dir.path(), playsOf(second)));
    EXPECT_TRUE(historyPending(dir.path()));
  }
  // The pending run comes first, so its own songs leave no gap; the new
  // run's songs begin after hours nobody watched.
  const std::vector<HistoryPlay> third = {play(kMorning + 5 * kHour, "C", kMorning + 5 * kHour)};
  EXPECT_TRUE(recordHistory(dir.path(), playsOf(third)));
  EXPECT_FALSE(historyPending(dir.path()));
  EXPECT_EQ(artistsIn(dir.path()), std::vector<std::string>({"A", "B", "gap", "C"}));
}

TEST(HistoryRecordingTest, TheSamePlaysSeenAgainWhileTheDatabaseFailsArePendingOnce) {
  TempDir dir;
  writeFile(historyDatabasePath(dir.path()), std::string(4096, 'x'));
  const auto pendingFiles = [&] {
    std::size_t count = 0;
    for (const std::string& name : listDirectory(dir.path())) {
      count += name.size() > 8 && name.compare(name.size() - 8, 8, ".pending") == 0;
    }
    return count;
  };
  // A process polling an unchanged page: every poll sees the same plays.
  for (std::int64_t poll = 0; poll < 3; ++poll) {
    const std::vector<HistoryPlay> page = {play(kMorning, "A", kMorning + poll * 60),
                                           play(kMorning + 240, "B", kMorning + poll * 60)};
    EXPECT_FALSE(recordHistory(dir.path(), playsOf(page))) << "poll " << poll;
  }
  EXPECT_EQ(pendingFiles(), 1u);
  // The page moves on: a new song is a run of its own.
  const std::vector<HistoryPlay> moved = {play(kMorning + 240, "B", kMorning + 600),
                                          play(kMorning + 480, "C", kMorning + 600)};
  EXPECT_FALSE(recordHistory(dir.path(), playsOf(moved)));
  EXPECT_EQ(pendingFiles(), 2u);
  EXPECT_EQ(readFile(historyDatabasePath(dir.path())), std::string(4096, 'x'));
}

TEST(HistoryRecordingTest, ARunWithoutSongsCreatesNothing) {
  TempDir dir;
  EXPECT_TRUE(recordHistory(dir.path(), playsOf({})));
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>());
}

}  // namespace
