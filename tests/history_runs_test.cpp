// Runs of the built program that record into the history, against the
// station simulator on a port the kernel picks: what is recorded, that the
// run's output, status and store are the same as without the history, and
// that a history it cannot write is left as it was while its songs wait for
// the next run. The program's wall clock is fixed for each run, one minute
// after the newest song on its page began.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "history/history_database.h"
#include "history/history_recording.h"
#include "output/form_parts.h"
#include "platform/clock.h"
#include "platform/time_zone.h"
#include "tests/support/fault_run_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/program_copy_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/station_simulator.h"
#include "tests/support/station_times.h"
#include "tests/support/temp_dir.h"
#include "tests/support/version1_history.h"

namespace {

const std::string kFixtures = VANTIRO_FIXTURE_DIR;

// A song on the playlist page that began `minutesAgo` minutes before the
// test's current minute.
struct Row {
  int minutesAgo;
  std::string artist;
  std::string title;
};

class HistoryRunTest : public CheckedRunTest {
 protected:
  void SetUp() override {
    CheckedRunTest::SetUp();
    ::setenv("LC_ALL", "C", 1);
    ::mkdir(pages.file("core").c_str(), 0755);
    program = installProgramCopy(VANTIRO_CLOCKED_PROGRAM, dir.path());
    twin = installProgramCopy(VANTIRO_CLOCKED_PROGRAM, twinDir.path());
  }

  // Puts a playlist page with `rows`, newest first, in the station's pages,
  // and sets the clock of the runs that read it.
  void showRows(const std::vector<Row>& rows) {
    clock = minute - (rows.front().minutesAgo - 1) * kMinute;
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
    options.prefix = {"env", "VANTIRO_TEST_CLOCK=" + std::to_string(clock)};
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
  std::int64_t clock = minute;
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

TEST_F(HistoryRunTest, EveryRowOfThePageIsRecordedWhileTheStoreAndTheOutputKeepThree) {
  std::vector<Row> rows;
  for (int i = 0; i < 10; ++i) {
    rows.push_back({4 * i + 2, "artist" + std::to_string(i), "title" + std::to_string(i)});
  }
  showRows(rows);
  const ProcessResult result = runBoth({"notitle"}, "ten rows");
  std::string recorded;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) recorded += line(*row);
  EXPECT_EQ(history(), recorded);
  // The store and the printed lines keep the page's first three rows.
  const auto printed = [&](const Row& row) {
    return timeCell(minute - row.minutesAgo * kMinute).substr(3) + "  " + row.artist + " -- " +
           row.title;
  };
  const auto listed = [&](const Row& row) {
    return timeCell(minute - row.minutesAgo * kMinute).substr(3) + " ** " + row.artist + " ** " +
           row.title + "\n";
  };
  EXPECT_EQ(result.output, printed(rows[0]) + "\n" + printed(rows[1]) + "\n" + printed(rows[2]));
  EXPECT_EQ(run({"list"}).output, listed(rows[2]) + listed(rows[1]) + listed(rows[0]));
}

// `quiet` prints a run's block only when the store took a new song; every
// run records, and the status is what it would be without it.
TEST_F(HistoryRunTest, QuietPrintsOnlyARunWithANewSongAndEveryRunRecords) {
  const Row older{304, "z", "null"};
  const std::string down = "127.0.0.1:" + std::to_string(HttpTestServer().port());
  const struct {
    const char* name;
    std::vector<Row> page;
    std::vector<std::string> words;
    bool prints;
    int exitCode;
    std::string history;
  } steps[] = {
      {"new songs", {kC, kB, kA}, {}, true, 0, line(kA) + line(kB) + line(kC)},
      {"the same page", {kC, kB, kA}, {}, false, 0, line(kA) + line(kB) + line(kC)},
      {"a fourth row, older than the three the store sees",
       {kC, kB, kA, older},
       {},
       false,
       0,
       line(older) + line(kA) + line(kB) + line(kC)},
      {"a station that is down",
       {},
       {"station", down},
       false,
       0,
       line(older) + line(kA) + line(kB) + line(kC)},
      {"the same under strict",
       {},
       {"station", down, "strict"},
       false,
       1,
       line(older) + line(kA) + line(kB) + line(kC)},
      {"a new song on top",
       {kD, kC, kB},
       {},
       true,
       0,
       line(older) + line(kA) + line(kB) + line(kC) + line(kD)},
  };
  for (const auto& step : steps) {
    if (!step.page.empty()) showRows(step.page);
    std::vector<std::string> loud = {"station", station.host()};
    if (!step.words.empty()) loud = step.words;
    std::vector<std::string> quiet = loud;
    quiet.push_back("quiet");
    // What the same run prints without `quiet`, from a copy that keeps no
    // history and has seen the same songs.
    TempDir other;
    if (fileExists(dir.file(kStoreFileName))) writeFile(other.file(kStoreFileName), storeBytes());
    loud.push_back("nohistory");
    const ProcessResult without =
        runProcess(installProgramCopy(VANTIRO_LOOPBACK_PROGRAM, other.path()), loud, options);
    const ProcessResult result = run(quiet);
    EXPECT_EQ(result.output, step.prints ? without.output : "") << step.name;
    EXPECT_NE(without.output, "") << step.name;
    EXPECT_EQ(result.exitCode, step.exitCode) << step.name;
    EXPECT_EQ(without.exitCode, step.exitCode) << step.name;
    EXPECT_EQ(history(), step.history) << step.name;
  }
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

// A history the run cannot use as it is, made by `make` after a first run
// has recorded kA..kC (moving that history away where the fault is another
// file in its place), undone by `mend`.
// `history import` through the built program: this copy's history and
// another machine's, each made by runs of its own, merged either way.
class HistoryImportTest : public HistoryRunTest {
 protected:
  void SetUp() override {
    HistoryRunTest::SetUp();
    otherProgram = installProgramCopy(VANTIRO_CLOCKED_PROGRAM, other.path());
  }

  // A run of `copy` over a page of `rows`.
  void runOver(const std::string& copy, const std::vector<Row>& rows) {
    showRows(rows);
    ProcessOptions clocked = options;
    clocked.prefix = {"env", "VANTIRO_TEST_CLOCK=" + std::to_string(clock)};
    EXPECT_EQ(runProcess(copy, {"station", station.host()}, clocked).exitCode, 0);
  }

  // `history import FILE` by `copy`, its standard error joined to its output.
  ProcessResult import(const std::string& copy, const std::string& file) {
    ProcessOptions joined = options;
    joined.prefix = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    return runProcess(copy, {"history", "import", file}, joined);
  }

  std::string historyOf(const std::string& copy) { return runProcess(copy, {"history"}).output; }

  // Everything the history database holds, as the sqlite3 shell dumps it.
  std::string dumpOf(const std::string& database) {
    return shellOutput("sqlite3 '" + database + "' .dump").value_or("no dump");
  }

  std::string otherDatabase() const { return other.file(kHistoryFileName); }

  TempDir other;
  std::string otherProgram;
  TempDir files;
};

TEST_F(HistoryImportTest, MergesAnotherHistoryOnceAndEitherWayGivesTheSameHistory) {
  // This copy watched A to C and, hours later, E and F; the other watched C
  // to A again in between, and E and F too.
  runOver(program, {kC, kB, kA});
  runOver(program, {kF, kE});
  runOver(otherProgram, {kAAgain, kD, kC});
  runOver(otherProgram, {kF, kE});
  ASSERT_NE(historyOf(program), historyOf(otherProgram));
  const std::string ours = dir.file("ours.sqlite");
  ASSERT_TRUE(shellOutput("sqlite3 '" + databasePath() + "' \".backup '" + ours + "'\""));

  EXPECT_EQ(import(program, otherDatabase()).output, "imported 2 plays, 3 already known\n");
  EXPECT_EQ(import(program, otherDatabase()).output, "imported 0 plays, 5 already known\n");
  EXPECT_EQ(import(otherProgram, ours).output, "imported 2 plays, 3 already known\n");
  const std::string merged = historyOf(program);
  EXPECT_EQ(historyOf(otherProgram), merged);
  // The tallies of `top` count the plays imported.
  const std::string top = runProcess(program, {"history", "top"}).output;
  EXPECT_EQ(runProcess(otherProgram, {"history", "top"}).output, top);
  EXPECT_EQ(top.find("2x  "), 0u) << top;
  // What the other copy watched between C and E is no stretch not watched
  // any more; only what neither watched is.
  EXPECT_EQ(merged, line(kA) + line(kB) + line(kC) + line(kD) + line(kAAgain) +
                        gapLine(kAAgain, kE) + line(kE) + line(kF));

  // The same from a CSV export: its plays, known by their start and their
  // folded text, whatever case the export printed.
  TempDir third;
  const std::string thirdProgram = installProgramCopy(VANTIRO_CLOCKED_PROGRAM, third.path());
  const std::string csv = files.file("export.csv");
  writeFile(csv, runProcess(otherProgram, {"history", "csv"}).output);
  EXPECT_EQ(import(thirdProgram, csv).output, "imported 7 plays, 0 already known\n");
  EXPECT_EQ(import(thirdProgram, csv).output, "imported 0 plays, 7 already known\n");
  EXPECT_EQ(import(program, csv).output, "imported 0 plays, 7 already known\n");
  EXPECT_EQ(historyOf(program), merged);
  const std::string plays =
      line(kA) + line(kB) + line(kC) + line(kD) + line(kAAgain) + line(kE) + line(kF);
  EXPECT_EQ(historyOf(thirdProgram), plays);
}

TEST_F(HistoryImportTest, AVersionOneHistoryIsMergedWithItsStretchesNotWatched) {
  runOver(program, {kC, kB, kA});
  // A version 1 file as the first program wrote it: B and C, then a stretch
  // not watched up to E.
  const std::string old = files.file("version1.sqlite");
  const auto at = [&](const Row& row) { return std::to_string(minute - row.minutesAgo * kMinute); };
  const std::string sql =
      std::string(kVersion1Schema) +
      "INSERT INTO songs VALUES (1, CAST('b' AS BLOB), CAST('zwei' AS BLOB), 'b\nzwei'),"
      " (2, CAST('c' AS BLOB), CAST('drei' AS BLOB), 'c\ndrei'),"
      " (3, CAST('e' AS BLOB), CAST('fuenf' AS BLOB), 'e\nfuenf');"
      "INSERT INTO plays VALUES (1, 1, " +
      at(kB) + ", CAST('x' AS BLOB), NULL, " + at(kB) + ", 1, " + at(kB) + "), (2, 2, " + at(kC) +
      ", CAST('x' AS BLOB), NULL, " + at(kB) + ", 1, " + at(kC) + "), (3, 3, " + at(kE) +
      ", CAST('x' AS BLOB), NULL, " + at(kE) + ", 1, " + at(kE) +
      ");"
      "INSERT INTO gaps(from_start, to_start) VALUES (" +
      at(kC) + ", " + at(kE) +
      ");"
      "PRAGMA user_version = 1;";
  ASSERT_TRUE(shellOutput("sqlite3 '" + old + "' \"" + sql + "\""));
  const std::string before = readFile(old);
  EXPECT_EQ(import(program, old).output, "imported 1 plays, 2 already known\n");
  EXPECT_EQ(readFile(old), before) << "the imported file was changed";
  EXPECT_EQ(historyOf(program), line(kA) + line(kB) + line(kC) + gapLine(kC, kE) + line(kE));
}

TEST_F(HistoryImportTest, AFileThatIsNoHistoryChangesNothingAndSaysWhyInOneLine) {
  runOver(program, {kC, kB, kA});
  runOver(otherProgram, {kAAgain, kD, kC});
  const std::string good = runProcess(otherProgram, {"history", "csv"}).output;
  const std::string database = readFile(otherDatabase());
  const std::string newer = files.file("newer.sqlite");
  writeFile(newer, database);
  ASSERT_TRUE(shellOutput("sqlite3 '" + newer + "' 'PRAGMA user_version = 99'"));
  const std::string badRow = good + "not a start,x,a,b,\r\n" + good.substr(good.find('\n') + 1);
  const std::string badPlay = files.file("bad.sqlite");
  writeFile(badPlay, database);
  ASSERT_TRUE(shellOutput("sqlite3 '" + badPlay +
                          "' 'UPDATE plays SET start = 999999999999999 WHERE id = 2'"));
  const struct {
    const char* name;
    std::string file;
    std::string content;  // written to the file unless empty
    std::string why;
  } cases[] = {
      {"a CSV with a bad row", files.file("bad.csv"), badRow,
       "holds no play in line " + std::to_string(std::count(good.begin(), good.end(), '\n') + 1)},
      {"a database with a bad row", badPlay, "", "holds no play in row 2 of its plays"},
      {"a truncated database", files.file("cut.sqlite"), database.substr(0, database.size() / 2),
       ""},
      {"a newer database", newer, "", "is from a newer version of the program"},
      {"a directory", files.path(), "", "is no regular file"},
      {"an empty file", files.file("empty"), "", "is empty"},
      {"a file of other text", files.file("notes.txt"), "time,artist,title\r\n",
       "is neither a history database nor a history csv export"},
      {"a missing file", files.file("missing"), "", ""},
  };
  const std::string history = historyOf(program);
  const std::string dump = dumpOf(databasePath());
  TempDir third;
  const std::string thirdProgram = installProgramCopy(VANTIRO_CLOCKED_PROGRAM, third.path());
  for (const auto& c : cases) {
    if (!c.content.empty()) writeFile(c.file, c.content);
    if (std::string(c.name) == "an empty file") writeFile(c.file, "");
    const ProcessResult result = import(program, c.file);
    EXPECT_EQ(result.exitCode, 1) << c.name;
    const std::string said = "VantiroPlaylist: cannot import " + c.file + ": ";
    EXPECT_EQ(result.output.rfind(said, 0), 0u) << c.name << ": " << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << c.name;
    if (!c.why.empty()) {
      EXPECT_EQ(result.output, said + c.why + "\n") << c.name;
    }
    EXPECT_EQ(historyOf(program), history) << c.name;
    EXPECT_EQ(dumpOf(databasePath()), dump) << c.name;
    // A copy without a history is left without one.
    EXPECT_EQ(import(thirdProgram, c.file).exitCode, 1) << c.name;
    EXPECT_FALSE(fileExists(third.file(kHistoryFileName))) << c.name;
  }
}

class HistoryFaultTest;

struct Fault {
  const char* name;
  std::function<void(HistoryFaultTest&)> make;
  std::function<void(HistoryFaultTest&)> mend;
  // Part of the stderr line of the run under the fault; empty for none.
  std::string line;
  bool databaseUnchanged = true;
  bool queryFails = false;
  bool asRoot = false;        // run by root where the test is, not as nobody
  bool recorded = false;      // the run records its plays all the same
  bool keepsFirstRun = true;  // the history in the end holds the first run's plays
  // Before the first run; may skip the case.
  std::function<void(HistoryFaultTest&)> prepare = nullptr;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

const Row kG{276, "g", "acht"};
// A user who is neither the test's nor nobody.
constexpr uid_t kPlanter = 54321;

class HistoryFaultTest : public HistoryRunTest, public ::testing::WithParamInterface<Fault> {
 public:
  using HistoryRunTest::databasePath;
  using HistoryRunTest::history;
  using ProgramCopyTest::dir;
  using ProgramCopyTest::run;

 protected:
  void SetUp() override {
    HistoryRunTest::SetUp();
    // A normal user is nobody where the test runs as root.
    if (::geteuid() == 0 && canRunAsNobody()) {
      ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(twinDir.path().c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(pages.path().c_str(), 65534, 65534), 0);
      user = kAsNobody;
    }
  }

  ProcessResult runUnder(const Fault& fault, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"station", station.host()});
    options.prefix = {"env", "VANTIRO_TEST_CLOCK=" + std::to_string(clock)};
    if (!fault.asRoot) options.prefix.insert(options.prefix.end(), user.begin(), user.end());
    options.prefix.insert(options.prefix.end(), limit.begin(), limit.end());
    options.errorFile = errors.file("stderr");
    const ProcessResult result = runProcess(program, arguments, options);
    options.errorFile.clear();
    EXPECT_FALSE(result.timedOut) << fault.name;
    return result;
  }

  std::string errorLine() const { return readFile(errors.file("stderr")); }

 public:
  void TearDown() override {
    if (mounted) ::umount2(dir.path().c_str(), MNT_DETACH);
    HistoryRunTest::TearDown();
  }

  void expectNoPlayLost(const Fault& fault) {
    if (fault.prepare) fault.prepare(*this);
    if (IsSkipped()) return;
    showRows({kC, kB, kA});
    EXPECT_EQ(runUnder(fault, {}).exitCode, 0) << fault.name;
    const std::string storeBefore = storeBytes();
    fault.make(*this);
    const std::string before = readFile(databasePath());

    showRows({kD, kC, kB});
    const ProcessResult result = runUnder(fault, {});
    ProcessOptions twinOptions;
    twinOptions.prefix = {"env", "VANTIRO_TEST_CLOCK=" + std::to_string(clock)};
    const ProcessResult twinResult =
        runProcess(twin, {"station", station.host(), "nohistory"}, twinOptions);
    EXPECT_EQ(result.exitCode, 0) << fault.name;
    EXPECT_EQ(result.output, twinResult.output) << fault.name;
    const std::string said = errorLine();
    if (fault.line.empty()) {
      EXPECT_EQ(said, "") << fault.name;
    } else {
      EXPECT_NE(said.find(fault.line), std::string::npos) << fault.name << ": " << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << fault.name << ": " << said;
    }
    EXPECT_EQ(said.find("lost"), std::string::npos) << fault.name << ": " << said;
    EXPECT_NE(storeBytes(), storeBefore) << fault.name << ": the store was not saved";
    if (fault.databaseUnchanged) {
      EXPECT_EQ(readFile(databasePath()), before) << fault.name << ": the history was changed";
    }
    if (fault.queryFails) {
      options.errorFile = errors.file("stderr");
      EXPECT_EQ(run({"history"}).exitCode, 1) << fault.name;
      options.errorFile.clear();
      EXPECT_NE(errorLine().find(fault.line), std::string::npos) << fault.name;
    }
    if (!fault.recorded) {
      const std::string strictLine = fault.line.empty() ? "held by another run" : fault.line;
      EXPECT_EQ(runUnder(fault, {"strict"}).exitCode, 1) << fault.name;
      EXPECT_NE(errorLine().find(strictLine), std::string::npos) << fault.name << ": strict";
    }

    fault.mend(*this);
    limit.clear();
    showRows({kG, kD, kC});
    EXPECT_EQ(runUnder(fault, {}).exitCode, 0) << fault.name;
    EXPECT_EQ(errorLine(), "") << fault.name;
    options.prefix.clear();
    EXPECT_EQ(history(),
              (fault.keepsFirstRun ? line(kA) : "") + line(kB) + line(kC) + line(kD) + line(kG))
        << fault.name;
    EXPECT_FALSE(historyPending(dir.path())) << fault.name;
  }

  // Puts `bytes` where the history was, the history itself moved away.
  void replaceDatabase(const std::string& bytes) {
    ASSERT_EQ(::rename(databasePath().c_str(), dir.file("moved-away").c_str()), 0);
    writeFile(databasePath(), bytes);
    if (!user.empty()) {
      ASSERT_EQ(::chown(databasePath().c_str(), 65534, 65534), 0);
    }
  }
  void putDatabaseBack() {
    ::unlink((databasePath() + "-wal").c_str());
    ::unlink((databasePath() + "-shm").c_str());
    ASSERT_EQ(::rename(dir.file("moved-away").c_str(), databasePath().c_str()), 0);
  }
  // An SQLite file made by the sqlite3 program from `sql`, in rollback mode.
  std::string sqliteFile(const std::string& sql) {
    const std::string path = errors.file("made.sqlite");
    ::unlink(path.c_str());
    EXPECT_TRUE(shellOutput("sqlite3 '" + path + "' \"" + sql + "\"")) << "sqlite3 is needed";
    return readFile(path);
  }

  // A hot rollback journal of another history: one that SQLite would play
  // back over this history as it opens it, putting that history's pages in
  // its place. Made from a copy of this history whose songs are renamed,
  // caught while a transaction of the sqlite3 program changes it.
  std::string hotJournalOfAnotherHistory() {
    const std::string copy = errors.file("planted.sqlite");
    const std::string journal = errors.file("planted-journal");
    std::ostringstream script;
    script << "cp '" << databasePath() << "' '" << copy << "' && sqlite3 '" << copy
           << "' \"PRAGMA journal_mode = DELETE; UPDATE songs SET artist = 'planted'\" >/dev/null"
           << " && printf '%s\\n' 'PRAGMA synchronous = OFF;' 'BEGIN;' 'DELETE FROM plays;'"
           << " \".shell cp '" << copy << "-journal' '" << journal << "'\" 'ROLLBACK;'"
           << " | sqlite3 '" << copy << "'";
    EXPECT_TRUE(shellOutput(script.str())) << "sqlite3 is needed";
    EXPECT_GT(readFile(journal).size(), 512u) << "no journal was caught";
    // Where the run's user can read it, as a planter would leave it.
    EXPECT_EQ(::chmod(errors.path().c_str(), 0755), 0);
    EXPECT_EQ(::chmod(journal.c_str(), 0644), 0);
    return journal;
  }

  // A small tmpfs over the program's directory, with the program on it.
  void mountSmallDisk() {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::size_t programBytes = readFile(VANTIRO_CLOCKED_PROGRAM).size();
    const std::string size = std::to_string(programBytes + 1024 * 1024);
    ProcessOptions quick;
    quick.timeoutSeconds = 10;
    if (runProcess("mount",
                   {"-t", "tmpfs", "-o", "size=" + size + ",mode=0755", "tmpfs", dir.path()}, quick)
            .exitCode != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    mounted = true;
    program = installProgramCopy(VANTIRO_CLOCKED_PROGRAM, dir.path());
    if (!user.empty()) {
      ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    }
  }
  // Fills the small disk but for `freeBytes`.
  void fillDiskBut(std::size_t freeBytes) {
    const std::string filler = dir.file("filler");
    {
      std::ofstream fill(filler, std::ios::binary);
      const std::string chunk(4096, 'f');
      while (fill.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
      }
    }
    struct stat filled = {};
    ASSERT_EQ(::stat(filler.c_str(), &filled), 0);
    ASSERT_EQ(::truncate(filler.c_str(), filled.st_size - static_cast<off_t>(freeBytes)), 0);
  }

  std::vector<std::string> user;
  std::vector<std::string> limit;
  bool mounted = false;
  TempDir errors;
  std::unique_ptr<HistoryDatabase> holder;
};

const Fault kFaults[] = {
    {"a read-only directory after the first run: the WAL kept beside it is written",
     [](HistoryFaultTest& t) { ::chmod(t.dir.path().c_str(), 0555); },
     [](HistoryFaultTest& t) { ::chmod(t.dir.path().c_str(), 0755); }, "", false, false, false,
     true},
    {"8 KiB free on a small file system", [](HistoryFaultTest& t) { t.fillDiskBut(8 * 1024); },
     [](HistoryFaultTest& t) { ::unlink(t.dir.file("filler").c_str()); },
     "could not be written: its disk is full", false, false, false, false, true,
     [](HistoryFaultTest& t) { t.mountSmallDisk(); }},
    {"a zero-length file: it becomes the history",
     [](HistoryFaultTest& t) { t.replaceDatabase(""); }, [](HistoryFaultTest&) {}, "", false, false,
     false, true, false},
    {"a file-size limit",
     [](HistoryFaultTest& t) {
       t.limit = {"prlimit", "--fsize=2048"};
     },
     [](HistoryFaultTest&) {}, "could not be written: its disk is full or a file-size limit"},
    {"a newer program's database",
     [](HistoryFaultTest& t) {
       t.replaceDatabase(t.sqliteFile("PRAGMA user_version = 99; CREATE TABLE t(x);"));
     },
     [](HistoryFaultTest& t) { t.putDatabaseBack(); }, "is from a newer version of the program",
     true, true},
    {"a newer program's change still in the WAL of a file whose header is ours",
     [](HistoryFaultTest& t) {
       // Kept in the WAL, as by a newer program stopped before its checkpoint.
       EXPECT_TRUE(shellOutput("sqlite3 '" + t.databasePath() +
                               "' '.dbconfig no_ckpt_on_close on' 'PRAGMA user_version = 3'"))
           << "sqlite3 is needed";
     },
     [](HistoryFaultTest& t) {
       ::unlink((t.databasePath() + "-wal").c_str());
       ::unlink((t.databasePath() + "-shm").c_str());
     },
     "is from a newer version of the program", true, true},
    {"a WAL of another user, planted where the WAL goes",
     [](HistoryFaultTest& t) {
       const std::string wal = t.databasePath() + "-wal";
       ::unlink(wal.c_str());
       writeFile(wal, "");
       ASSERT_EQ(::chown(wal.c_str(), kPlanter, kPlanter), 0);
       ASSERT_EQ(::chmod(wal.c_str(), 0666), 0);
     },
     [](HistoryFaultTest& t) { ::unlink((t.databasePath() + "-wal").c_str()); },
     "cannot be opened or read", true, true, false, false, true,
     [](HistoryFaultTest&) {
       if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
     }},
    {"a FIFO where the journal goes: it is no journal, and nothing waits for it",
     [](HistoryFaultTest& t) {
       ASSERT_EQ(::mkfifo((t.databasePath() + "-journal").c_str(), 0666), 0);
       EXPECT_EQ(t.run({"history"}).exitCode, 0);
     },
     [](HistoryFaultTest& t) { ::unlink((t.databasePath() + "-journal").c_str()); }, "", false,
     false, false, true},
    {"a hot journal of another history, linked where the journal goes: never played back",
     [](HistoryFaultTest& t) {
       const std::string journal = t.hotJournalOfAnotherHistory();
       ASSERT_EQ(::symlink(journal.c_str(), (t.databasePath() + "-journal").c_str()), 0);
     },
     [](HistoryFaultTest& t) { ::unlink((t.databasePath() + "-journal").c_str()); }, "", false,
     false, false, true},
    {"a link where the history goes, to an empty file of the user's, in a directory all may "
     "write: not followed",
     [](HistoryFaultTest& t) {
       ASSERT_EQ(::chmod(t.dir.path().c_str(), 0777), 0);
       t.replaceDatabase("");
       ASSERT_EQ(::rename(t.databasePath().c_str(), t.dir.file("empty").c_str()), 0);
       ASSERT_EQ(::symlink(t.dir.file("empty").c_str(), t.databasePath().c_str()), 0);
     },
     [](HistoryFaultTest& t) {
       EXPECT_EQ(readFile(t.dir.file("empty")), "") << "the link was followed";
       ::unlink(t.databasePath().c_str());
       ::unlink(t.dir.file("empty").c_str());
       t.putDatabaseBack();
       ASSERT_EQ(::chmod(t.dir.path().c_str(), 0755), 0);
     },
     "cannot be opened or read", true, true},
    {"another program's database",
     [](HistoryFaultTest& t) {
       t.replaceDatabase(t.sqliteFile("CREATE TABLE songs(x); INSERT INTO songs VALUES (1);"));
     },
     [](HistoryFaultTest& t) { t.putDatabaseBack(); }, "belongs to another program", true, true},
    {"no SQLite file", [](HistoryFaultTest& t) { t.replaceDatabase(std::string(8192, 'x')); },
     [](HistoryFaultTest& t) { t.putDatabaseBack(); }, "is not an SQLite database", true, true},
    {"a history without its owner's write bit, run by root where the test is",
     [](HistoryFaultTest& t) { ::chmod(t.databasePath().c_str(), 0444); },
     [](HistoryFaultTest& t) { ::chmod(t.databasePath().c_str(), 0644); }, "is read-only", true,
     false, true},
    {"a read-only history that was read",
     [](HistoryFaultTest& t) {
       ::chmod(t.databasePath().c_str(), 0444);
       EXPECT_EQ(t.run({"history"}).exitCode, 0);
     },
     [](HistoryFaultTest& t) { ::chmod(t.databasePath().c_str(), 0644); }, "is read-only"},
    {"another connection writing for longer than the wait: silent unless strict",
     [](HistoryFaultTest& t) {
       t.holder = std::make_unique<HistoryDatabase>(t.databasePath(),
                                                    HistoryDatabase::Access::write, kHistoryWait);
       ASSERT_TRUE(t.holder->begin());
     },
     [](HistoryFaultTest& t) { t.holder.reset(); }, ""},
};

TEST_P(HistoryFaultTest, EveryPlayIsKeptAndTheFaultIsSaidInOneLine) {
  expectNoPlayLost(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Faults, HistoryFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           // The name up to its colon, in camel case.
                           std::string id;
                           bool upper = true;
                           for (const char* c = info.param.name; *c && *c != ':'; ++c) {
                             if (!std::isalnum(static_cast<unsigned char>(*c))) {
                               upper = true;
                               continue;
                             }
                             id += upper ? static_cast<char>(std::toupper(*c)) : *c;
                             upper = false;
                           }
                           return id;
                         });

}  // namespace
