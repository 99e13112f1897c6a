// Runs of the built program that record into the history, against the
// station simulator on a port the kernel picks: what is recorded, that the
// run's output, status and store are the same as without the history, and
// that a history it cannot write is left as it was while its songs wait for
// the next run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "history/history_database.h"
#include "history/history_recording.h"
#include "output/form_parts.h"
#include "platform/clock.h"
#include "platform/time_zone.h"
#include "tests/support/program_copy_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kFixtures = VANTIRO_FIXTURE_DIR;
constexpr std::int64_t kMinute = 60;
const char* const kGermanWeekdays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

// A song on the playlist page that began `minutesAgo` minutes before the
// test's current minute.
struct Row {
  int minutesAgo;
  std::string artist;
  std::string title;
};

std::int64_t currentMinute() {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(wallClockNow().time_since_epoch()).count();
  return now - now % kMinute;
}

// The time cell of a start, as the station writes it: "Di 08:15".
std::string timeCell(std::int64_t start) {
  const CivilTime local = zonedTimeAt(start).civil;
  const std::int64_t days = utcSecondsOf({local.year, local.month, local.day, 0, 0, 0}) / 86400;
  char time[8];
  std::snprintf(time, sizeof time, "%02d:%02d", local.hour, local.minute);
  return std::string(kGermanWeekdays[(days + 4) % 7]) + " " + time;
}

class HistoryRunTest : public CheckedRunTest {
 protected:
  void SetUp() override {
    CheckedRunTest::SetUp();
    ::setenv("LC_ALL", "C", 1);
    ::mkdir(pages.file("core").c_str(), 0755);
    twin = installProgramCopy(VANTIRO_LOOPBACK_PROGRAM, twinDir.path());
  }

  // Puts a playlist page with `rows`, newest first, in the station's pages.
  void showRows(const std::vector<Row>& rows) {
    std::string page = "<TABLE>\n<TR><TH>time</TH><TH>title</TH><TH>artist</TH></TR>\n<TR>";
    for (const Row& row : rows) {
      page += "<TD NOWRAP>" + timeCell(minute - row.minutesAgo * kMinute) + "</TD><TD NOWRAP>" +
              row.title + "</TD><TD NOWRAP>" + row.artist + "</TD>\n";
    }
    writeFile(pages.file("core/playlist.php3"), page + "</TR>\n</TABLE>\n");
  }

  // Runs the copy and, with `nohistory`, its twin, which keeps no history,
  // and expects the same output, status and store of both.
  ProcessResult runBoth(std::vector<std::string> arguments, const std::string& trace) {
    arguments.insert(arguments.begin(), {"station", station.host()});
    const ProcessResult result = run(arguments);
    arguments.push_back("nohistory");
    const ProcessResult twinResult = runProcess(twin, arguments, options);
    EXPECT_EQ(result.output, twinResult.output) << trace;
    EXPECT_EQ(result.exitCode, twinResult.exitCode) << trace;
    EXPECT_EQ(storeBytes(), readFile(twinDir.file("playlists"))) << trace;
    EXPECT_FALSE(fileExists(twinDir.file(kHistoryFileName))) << trace;
    return result;
  }

  // The history as `history` prints it with the default pattern.
  std::string history() { return run({"history"}).output; }

  // One history line of the row's play.
  std::string line(const Row& row) {
    return localMinuteText(minute - row.minutesAgo * kMinute) + "  " + row.artist + " -- " +
           row.title + "\n";
  }

  std::string gapLine(const Row& from, const Row& to) {
    return notWatchedLine({minute - from.minutesAgo * kMinute, minute - to.minutesAgo * kMinute}) +
           "\n";
  }

  std::string databasePath() const { return dir.file(kHistoryFileName); }

  const ZoneScope berlin{"Europe/Berlin"};
  const std::int64_t minute = currentMinute();
  TempDir pages;
  StationSimulator station{{pages.path(), kFixtures + "/station"}};
  TempDir twinDir;
  std::string twin;
};

const Row kA{300, "a", "eins"};
const Row kB{296, "b", "zwei"};
const Row kC{292, "c", "drei"};
const Row kD{284, "d", "vier"};
const Row kAAgain{280, "a", "eins"};
const Row kE{10, "e", "fuenf"};
const Row kF{6, "f", "sechs"};

TEST_F(HistoryRunTest, EverySongIsRecordedOnceRepeatsAreKeptAndAStretchNotWatchedIsMarked) {
  showRows({kC, kB, kA});
  runBoth({}, "first run");
  EXPECT_EQ(history(), line(kA) + line(kB) + line(kC));

  runBoth({}, "the same page again");
  EXPECT_EQ(history(), line(kA) + line(kB) + line(kC));

  // A again, at another time: a play of its own. The store's rule rejects
  // nothing here, but the history would keep it either way.
  showRows({kAAgain, kD, kC});
  runBoth({}, "a repeat");
  EXPECT_EQ(history(), line(kA) + line(kB) + line(kC) + line(kD) + line(kAAgain));

  // Hours later: nothing of what was last recorded is on the page.
  showRows({kF, kE});
  runBoth({}, "after a stretch nobody watched");
  EXPECT_EQ(history(), line(kA) + line(kB) + line(kC) + line(kD) + line(kAAgain) +
                           gapLine(kAAgain, kE) + line(kE) + line(kF));

  // nohistory records nothing.
  showRows({{1, "g", "sieben"}, kF, kE});
  runBoth({"nohistory"}, "nohistory");
  EXPECT_EQ(history(), line(kA) + line(kB) + line(kC) + line(kD) + line(kAAgain) +
                           gapLine(kAAgain, kE) + line(kE) + line(kF));
}

TEST_F(HistoryRunTest, ALiveMixRunRecordsTheMixSongsWithTheHeadingAsTheShow) {
  station.setPageDirectories({kFixtures + "/livemix", kFixtures + "/station"});
  runBoth({}, "live mix");
  const std::optional<std::string> shows = shellOutput(
      "sqlite3 '" + databasePath() + "' 'SELECT page, CAST(show AS TEXT) FROM plays ORDER BY id'");
  ASSERT_TRUE(shows) << "the sqlite3 program is needed";
  EXPECT_EQ(*shows,
            "1|Live-Mix: DJ Kay &amp; Friends\n"
            "1|Live-Mix: DJ Kay &amp; Friends\n"
            "1|Live-Mix: DJ Kay &amp; Friends\n"
            "2|Live-Mix: DJ Kay &amp; Friends\n"
            "2|Live-Mix: DJ Kay &amp; Friends\n"
            "2|Live-Mix: DJ Kay &amp; Friends\n");
}

// A history the run cannot write: made by `make` after a first run has
// recorded kA..kC, undone by `undo`.
struct Fault {
  const char* name;
  std::function<void()> make;
  std::function<void()> undo;
};

class HistoryFaultTest : public HistoryRunTest {
 protected:
  void expectSongsWaitForTheNextRun(const Fault& fault) {
    showRows({kC, kB, kA});
    runBoth({}, fault.name);
    fault.make();
    const std::string before = readFile(databasePath());
    showRows({kD, kC, kB});
    const ProcessResult result = runBoth({}, fault.name);
    EXPECT_EQ(result.exitCode, 0) << fault.name;
    fault.undo();
    EXPECT_EQ(readFile(databasePath()), before) << fault.name << ": the history was changed";
    EXPECT_TRUE(historyPending(dir.path())) << fault.name;

    showRows({kD, kC, kB});
    runBoth({}, fault.name);
    EXPECT_EQ(history(), line(kA) + line(kB) + line(kC) + line(kD)) << fault.name;
    EXPECT_FALSE(historyPending(dir.path())) << fault.name;
  }
};

TEST_F(HistoryFaultTest, ALockedHistoryIsLeftAsItWasAndItsSongsWaitForTheNextRun) {
  std::unique_ptr<HistoryDatabase> holder;
  expectSongsWaitForTheNextRun({"another connection writing for longer than the wait",
                                [&] {
                                  holder = std::make_unique<HistoryDatabase>(
                                      databasePath(), HistoryDatabase::Access::write, kHistoryWait);
                                  ASSERT_TRUE(holder->begin());
                                },
                                [&] { holder.reset(); }});
}

TEST_F(HistoryFaultTest, AFullDiskLeavesTheHistoryAsItWasAndItsSongsWaitForTheNextRun) {
  expectSongsWaitForTheNextRun({"a full disk",
                                [this] {
                                  // Room for the store and the pending songs, none for the
                                  // history's journal.
                                  options.prefix = {"prlimit", "--fsize=2048"};
                                },
                                [this] { options.prefix.clear(); }});
}

TEST_F(HistoryFaultTest, AReadOnlyHistoryIsLeftAsItWasAndItsSongsWaitForTheNextRun) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes a file without write permission";
  expectSongsWaitForTheNextRun({"a read-only file",
                                [this] { ::chmod(databasePath().c_str(), 0444); },
                                [this] { ::chmod(databasePath().c_str(), 0644); }});
}

TEST_F(HistoryFaultTest, AHistoryReadWhileReadOnlyIsWrittenAgainOnceWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes a file without write permission";
  expectSongsWaitForTheNextRun({"a read-only file that was read",
                                [this] {
                                  ::chmod(databasePath().c_str(), 0444);
                                  EXPECT_EQ(history(), line(kA) + line(kB) + line(kC));
                                },
                                [this] { ::chmod(databasePath().c_str(), 0644); }});
}

TEST_F(HistoryFaultTest, ACorruptHistoryIsNeverReplacedAndStrictSaysSo) {
  const std::string garbage(8192, 'x');
  writeFile(databasePath(), garbage);
  showRows({kC, kB, kA});
  runBoth({}, "corrupt");
  EXPECT_EQ(run({"station", station.host(), "strict"}).exitCode, 1);
  EXPECT_EQ(run({"station", station.host(), "strict", "nohistory"}).exitCode, 0);
  EXPECT_EQ(readFile(databasePath()), garbage);
  EXPECT_EQ(run({"history"}).exitCode, 1);

  // Once the file is moved away, the next run records what waited.
  ASSERT_EQ(::rename(databasePath().c_str(), dir.file("corrupt").c_str()), 0);
  showRows({kD, kC, kB});
  runBoth({}, "after the corrupt file went");
  EXPECT_EQ(history(), line(kA) + line(kB) + line(kC) + line(kD));
}

}  // namespace
