/*
 * Checks that a run's plays survive a history database that can't be written, and that they are
 * recorded later without duplicates or false gaps. Some tests call the encoding, decoding and
 * merging of pending runs directly. The others run recordHistory in a temporary directory and make
 * the database fail through a held write transaction, a file that is no database, or missing write
 * permission. They then read the directory, the pending file or the database to see what became of
 * the plays.
 */
#include "history/history_recording.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "store/field_coding.h"
#include "store/playlist_entry.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kMorning = 1797922800;

HistoryPlay play(std::optional<std::int64_t> start, const std::string& artist, std::int64_t seen) {
  HistoryPlay p;
  p.start = start;
  p.timeCell = "Di 08:15";
  p.artist = artist;
  // The explicit length keeps the NUL and the 0xff byte, which is no valid UTF-8: length-prefixed
  // fields must carry any byte unchanged.
  p.title = std::string("t\0\xff", 3);
  p.firstSeen = seen;
  p.searchText = artist;
  return p;
}

// The history as a list of artists, with "gap" for an item that holds no play. A read that yields
// nothing gives an empty list, so it fails against any expected song.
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
  // A show that is present but empty is written as "=" alone, while no show is an empty field; the
  // two must not read back as the same.
  withShow.show = "";
  withShow.page = HistoryPage::liveMix;
  // Decoding starts a new run where the first-seen time changes, so the two plays seen at kMorning
  // come back together and the one an hour later stands alone.
  const std::vector<std::vector<HistoryPlay>> runs = {
      {withShow, play(std::nullopt, "B", kMorning)},
      {play(kMorning + kHour, "C", kMorning + kHour)},
  };
  const std::string bytes = encodePendingRun(playsOf(runs[0])) + encodePendingRun(playsOf(runs[1]));
  EXPECT_EQ(decodePendingRuns(bytes), runs);
  // The last run is a single play, so each cut, whether in a length or in a field's bytes, leaves
  // it incomplete and only the first run remains.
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
    // The open write transaction makes the second run give up after kHistoryWait. The holder never
    // commits, and the end of the block releases the database for the third run.
    HistoryDatabase holder(historyDatabasePath(dir.path()), HistoryDatabase::Access::write,
                           kHistoryWait);
    ASSERT_TRUE(holder.begin());
    const std::vector<HistoryPlay> second = {play(kMorning + kHour, "B", kMorning + kHour),
                                             play(kMorning, "A", kMorning + kHour)};
    // False stands for waiting as well as lost; the pending file checked next shows that it was
    // waiting.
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

TEST(HistoryRecordingTest, PlaysPendingWhileTheDatabaseFailsAreOneFileEachPlayOnce) {
  TempDir dir;
  const std::string broken(4096, 'x');
  writeFile(historyDatabasePath(dir.path()), broken);
  const auto pendingFiles = [&] {
    std::vector<std::string> names;
    for (const std::string& name : listDirectory(dir.path())) {
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pending") == 0) {
        names.push_back(name);
      }
    }
    return names;
  };
  // A process polling an unchanged page, then the page moving on.
  for (std::int64_t poll = 0; poll < 3; ++poll) {
    // The same two songs each minute, with only the first-seen time moving on. The second poll
    // keeps just A, its oldest play, and the third, equally without news, takes the second one's
    // place.
    const std::vector<HistoryPlay> page = {play(kMorning, "A", kMorning + poll * 60),
                                           play(kMorning + 240, "B", kMorning + poll * 60)};
    const HistoryOutcome outcome = recordHistory(dir.path(), playsOf(page));
    EXPECT_EQ(outcome.kind, HistoryOutcome::Kind::waiting) << "poll " << poll;
    EXPECT_EQ(outcome.fault, HistoryFault::notDatabase) << "poll " << poll;
  }
  const std::vector<HistoryPlay> moved = {play(kMorning + 240, "B", kMorning + 600),
                                          play(kMorning + 480, "C", kMorning + 600)};
  // Five plays wait: A and B of the first poll, A of the third, and B and C of the moved page. B
  // is not new there, but stays as that run's oldest.
  EXPECT_EQ(recordHistory(dir.path(), playsOf(moved)).plays, 5u);
  const std::vector<std::string> files = pendingFiles();
  ASSERT_EQ(files.size(), 1u);
  // The first poll whole; the last unchanged poll by its oldest play alone,
  // which holds its watch from that song to its clock; the moved page.
  std::vector<std::string> runs;
  for (const std::vector<HistoryPlay>& run : decodePendingRuns(readFile(dir.file(files[0])))) {
    std::string text = std::to_string((run.front().firstSeen - kMorning) / 60) + ":";
    for (const HistoryPlay& p : run) text += p.artist;
    runs.push_back(text);
  }
  EXPECT_EQ(runs, std::vector<std::string>({"0:AB", "2:A", "10:BC"}));
  EXPECT_EQ(readFile(historyDatabasePath(dir.path())), broken);

  // Mended, the next run records them all, with no stretch not watched.
  ::unlink(historyDatabasePath(dir.path()).c_str());
  // A run without songs still records what is pending; recordHistory returns early only when there
  // is nothing pending either.
  EXPECT_TRUE(recordHistory(dir.path(), playsOf({})));
  EXPECT_EQ(pendingFiles(), std::vector<std::string>());
  EXPECT_EQ(artistsIn(dir.path()), std::vector<std::string>({"A", "B", "C"}));
}

TEST(HistoryRecordingTest, PendingPlaysPastTheCapLoseTheOldestFirst) {
  std::vector<std::vector<HistoryPlay>> runs(3);
  // Integer division puts two plays in each run: S0 and S1 seen at kMorning, S2 and S3 an hour
  // later, S4 and S5 two hours later.
  for (std::int64_t i = 0; i < 6; ++i) {
    runs[static_cast<std::size_t>(i / 2)].push_back(
        play(kMorning + i * 60, "S" + std::to_string(i), kMorning + i / 2 * kHour));
  }
  // Newest first in the input: the merge orders them by when they happened.
  std::reverse(runs.begin(), runs.end());
  std::size_t dropped = 0;
  // Of six plays three must go: the first run loses both of its own and disappears, then the
  // second loses S2 and keeps S3.
  const std::vector<std::vector<HistoryPlay>> kept = mergedPendingRuns(runs, 3, dropped);
  EXPECT_EQ(dropped, 3u);
  std::vector<std::string> artists;
  for (const auto& run : kept) {
    for (const HistoryPlay& p : run) artists.push_back(p.artist);
  }
  EXPECT_EQ(artists, std::vector<std::string>({"S3", "S4", "S5"}));
}

TEST(HistoryRecordingTest, NumbersOutsideTheYearsTheHistoryPrintsAreSkipped) {
  // One pending record built by hand in the file's field order, with an empty show, so that it can
  // hold number texts that encoding a play would never write, such as a plus sign.
  const auto record = [](const std::string& run, const std::string& start,
                         const std::string& page = "1") {
    std::string bytes;
    for (const std::string& field : {run, start, std::string("Mo 08:15"), std::string("a"),
                                     std::string("t"), std::string(), page, std::string("a")}) {
      appendField(bytes, field);
    }
    return bytes;
  };
  // The limits themselves are kept and the seconds just outside them are not. int64's lowest value
  // does parse as a number and falls to the 1900 limit, while 9999999999999999999 is already
  // refused while its digits are read. An empty start is valid and means none.
  struct Case {
    const char* name;
    std::string run;
    std::string start;
    std::string page;
    bool kept;
  } cases[] = {
      {"an ordinary play", "1797922800", "1797922500", "1", true},
      {"no start", "1797922800", "", "2", true},
      {"the first second of 1900", "1797922800", "-2208988800", "1", true},
      {"the last second of 9999", "1797922800", "253402300799", "1", true},
      {"before 1900", "1797922800", "-2208988801", "1", false},
      {"after 9999", "1797922800", "253402300800", "1", false},
      {"past int64", "1797922800", "9999999999999999999", "1", false},
      {"int64's lowest", "1797922800", "-9223372036854775808", "1", false},
      {"a run clock past int64", "99999999999999999999", "1797922500", "1", false},
      {"a sign alone", "-", "1797922500", "1", false},
      {"a plus", "+1797922800", "1797922500", "1", false},
      {"an unknown page", "1797922800", "1797922500", "3", false},
  };
  for (const Case& c : cases) {
    // A refused record is skipped before any run is begun for it, so the result holds no run at
    // all, not an empty one.
    const auto runs = decodePendingRuns(record(c.run, c.start, c.page));
    EXPECT_EQ(runs.size(), c.kept ? 1u : 0u) << c.name;
  }
}

TEST(HistoryRecordingTest, ARunWithoutSongsCreatesNothing) {
  TempDir dir;
  EXPECT_TRUE(recordHistory(dir.path(), playsOf({})));
  // Success alone would not show this: the directory must hold neither a database nor a pending
  // file.
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>());
}

TEST(HistoryRecordingTest, PlaysThatNeitherTheDatabaseNorAPendingFileCanHoldAreLost) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes a directory without write permission";
  TempDir dir;
  ASSERT_TRUE(recordHistory(dir.path(), playsOf({play(kMorning, "A", kMorning)})));
  const std::string database = historyDatabasePath(dir.path());
  // Both permissions are needed: the read-only file stops the database write, and the read-only
  // directory stops a pending file from being created beside it.
  ASSERT_EQ(::chmod(database.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const std::vector<HistoryPlay> next = {play(kMorning + kHour, "B", kMorning + kHour),
                                         play(kMorning + 2 * kHour, "C", kMorning + kHour)};
  // The outcome is stored and checked only after the directory is writable again, because files
  // can't be deleted from it before that.
  const HistoryOutcome outcome = recordHistory(dir.path(), playsOf(next));
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(outcome.kind, HistoryOutcome::Kind::lost);
  EXPECT_EQ(outcome.fault, HistoryFault::readOnly);
  // With nothing pending from earlier runs, the count is that of this run's own plays, B and C.
  EXPECT_EQ(outcome.plays, 2u);
}

}  // namespace
