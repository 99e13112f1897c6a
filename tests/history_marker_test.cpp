// The marker beside the history, through the built program: a run that finds
// nothing new leaves the database closed, and whatever happens to the
// database behind the marker's back, every case ends with the history that
// runs without a marker leave. Each step is taken twice, by a copy of the
// program with the marker and by a twin whose marker is taken away before
// each of its runs.
#include "history/history_marker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "history/history_database.h"
#include "history/history_recording.h"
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

struct Row {
  int minutesAgo;
  const char* artist;
  const char* title;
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

const std::vector<Row> kFirstPage = {{292, "c", "drei"}, {296, "b", "zwei"}, {300, "a", "eins"}};
const std::vector<Row> kSecondPage = {{284, "d", "vier"}, {292, "c", "drei"}, {296, "b", "zwei"}};
const std::vector<Row> kLaterPage = {{6, "f", "sechs"}, {10, "e", "fuenf"}};
const std::vector<Row> kEarlyPage = {{62, "c", "drei"}, {66, "b", "zwei"}, {70, "a", "eins"}};

// One program copy, its directory and what a step saved of its history.
struct Copy {
  TempDir dir;
  std::string program;
  std::string backup;  // the database's bytes when `backUp` ran

  std::string database() const { return dir.file(kHistoryFileName); }
};

struct DatabaseLook {
  bool exists = false;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
};

DatabaseLook lookAt(const std::string& path) {
  struct stat status = {};
  if (::stat(path.c_str(), &status) != 0) return {};
  return {true, status.st_ino, status.st_size,
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

class HistoryMarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "C", 1);
    ::mkdir(pages.file("core").c_str(), 0755);
    options.timeoutSeconds = 20;
  }

  // Two new copies, each alone in a directory of its own.
  void freshCopies() {
    marked = std::make_unique<Copy>();
    unmarked = std::make_unique<Copy>();
    marked->program = installProgramCopy(VANTIRO_CLOCKED_PROGRAM, marked->dir.path());
    unmarked->program = installProgramCopy(VANTIRO_CLOCKED_PROGRAM, unmarked->dir.path());
  }

  void show(const std::vector<Row>& rows) {
    std::string page = "<TABLE>\n<TR><TH>time</TH><TH>title</TH><TH>artist</TH></TR>\n<TR>";
    for (const Row& row : rows) {
      page += "<TD NOWRAP>" + timeCell(minute - row.minutesAgo * kMinute) + "</TD><TD NOWRAP>" +
              row.title + "</TD><TD NOWRAP>" + row.artist + "</TD>\n";
    }
    writeFile(pages.file("core/playlist.php3"), page + "</TR>\n</TABLE>\n");
  }

  ProcessResult runCopy(const Copy& copy, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"station", station.host()});
    const ProcessResult result = runProcess(copy.program, arguments, options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    return result;
  }

  // A run of both copies, at `clock` (UTC seconds) where one is given; the
  // twin's marker and watched lines go first.
  void runBoth(const std::vector<std::string>& arguments = {},
               std::optional<std::int64_t> clock = std::nullopt) {
    options.prefix.clear();
    if (clock) options.prefix = {"env", "VANTIRO_TEST_CLOCK=" + std::to_string(*clock)};
    const std::string name = unmarked->database();
    std::remove((name + kMarkerSuffix).c_str());
    std::remove((name + kWatchedSuffix).c_str());
    const ProcessResult withMarker = runCopy(*marked, arguments);
    const ProcessResult without = runCopy(*unmarked, arguments);
    EXPECT_EQ(withMarker.output, without.output);
  }

  // A run of both copies in which the marked one must leave its database as
  // it found it: not written, not even opened, which would have made or
  // written its WAL and WAL index (which a reader may leave or remove).
  void runBothLeavingTheDatabaseClosed(const std::string& trace,
                                       std::optional<std::int64_t> clock = std::nullopt) {
    const char* const suffixes[] = {"", "-wal", "-shm"};
    DatabaseLook before[3];
    for (std::size_t i = 0; i < 3; ++i) before[i] = lookAt(marked->database() + suffixes[i]);
    runBoth({}, clock);
    EXPECT_TRUE(before[0].exists) << trace;
    for (std::size_t i = 0; i < 3; ++i) {
      const DatabaseLook after = lookAt(marked->database() + suffixes[i]);
      EXPECT_EQ(after.exists, before[i].exists) << trace << suffixes[i];
      EXPECT_EQ(after.inode, before[i].inode) << trace << suffixes[i];
      EXPECT_EQ(after.size, before[i].size) << trace << suffixes[i];
      EXPECT_EQ(after.modifiedNs, before[i].modifiedNs) << trace << suffixes[i];
    }
  }

  // What a history holds, as the user sees it and row by row, whatever clock
  // recorded it.
  std::string historyOf(const Copy& copy) {
    options.prefix.clear();
    std::string text = runProcess(copy.program, {"history"}, options).output;
    const std::optional<std::string> plays =
        shellOutput("sqlite3 '" + copy.database() +
                    "' 'SELECT start, hex(time_cell), hex(show), page, hex(artist), hex(title) "
                    "FROM plays JOIN songs ON songs.id = plays.song ORDER BY 1, 2, 5, 6'");
    EXPECT_TRUE(plays) << "the sqlite3 program is needed";
    return text + "\n--\n" + plays.value_or("");
  }

  void forBoth(const std::function<void(Copy&)>& step) {
    step(*marked);
    step(*unmarked);
  }

  const ZoneScope berlin{"Europe/Berlin"};
  const std::int64_t minute = currentMinute();
  TempDir pages;
  StationSimulator station{{pages.path(), kFixtures + "/station"}};
  ProcessOptions options;
  std::unique_ptr<Copy> marked;
  std::unique_ptr<Copy> unmarked;
};

void backUp(Copy& copy) { copy.backup = readFile(copy.database()); }

// The backup written over the database in place: the same file, its
// modification time set back to what it was.
void restoreInPlace(Copy& copy) {
  struct stat status = {};
  ASSERT_EQ(::stat(copy.database().c_str(), &status), 0);
  writeFile(copy.database(), copy.backup);
  const timespec times[2] = {status.st_atim, status.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, copy.database().c_str(), times, 0), 0);
}

// The backup renamed into the database's place.
void restoreByRename(Copy& copy) {
  const std::string fresh = copy.database() + ".restored";
  writeFile(fresh, copy.backup);
  ASSERT_EQ(::rename(fresh.c_str(), copy.database().c_str()), 0);
}

// A play deleted with the sqlite3 program.
void deleteAPlay(Copy& copy) {
  EXPECT_TRUE(shellOutput("sqlite3 '" + copy.database() +
                          "' 'DELETE FROM plays WHERE id = (SELECT max(id) FROM plays)'"));
}

TEST_F(HistoryMarkerTest, EveryCaseEndsWithTheHistoryOfRunsWithoutTheMarker) {
  const struct {
    const char* name;
    std::function<void()> steps;
  } cases[] = {
      {"nothing new leaves the database closed",
       [&] {
         show(kFirstPage);
         runBoth();
         runBothLeavingTheDatabaseClosed("nothing new");
         runBothLeavingTheDatabaseClosed("nothing new again");
         // Reading the history leaves nothing the marker would take for a change.
         forBoth([&](Copy& copy) { historyOf(copy); });
         runBothLeavingTheDatabaseClosed("nothing new after the history was read");
         show(kSecondPage);
         runBoth();
         runBothLeavingTheDatabaseClosed("nothing new after a new song");
       }},
      {"the database restored in place from a backup behind the marker",
       [&] {
         show(kFirstPage);
         runBoth();
         forBoth(backUp);
         show(kSecondPage);
         runBoth();
         forBoth(restoreInPlace);
         runBoth();
       }},
      {"the database replaced by a backup behind the marker",
       [&] {
         show(kFirstPage);
         runBoth();
         forBoth(backUp);
         show(kSecondPage);
         runBoth();
         runBothLeavingTheDatabaseClosed("before the replacement");
         forBoth(restoreByRename);
         runBoth();
       }},
      {"the database edited by hand behind the marker",
       [&] {
         show(kFirstPage);
         runBoth();
         forBoth(deleteAPlay);
         runBoth();
       }},
      {"a pending record present",
       [&] {
         show(kFirstPage);
         runBoth();
         {
           // Another connection holds the write lock past the run's wait:
           // the second page's plays wait beside the database.
           std::vector<std::unique_ptr<HistoryDatabase>> holders;
           forBoth([&](Copy& copy) {
             holders.push_back(std::make_unique<HistoryDatabase>(
                 copy.database(), HistoryDatabase::Access::write, std::chrono::milliseconds(0)));
             ASSERT_TRUE(holders.back()->begin());
           });
           show(kSecondPage);
           runBoth();
           EXPECT_TRUE(historyPending(marked->dir.path()));
         }
         // The first page again: the marker vouches for it, but the pending
         // plays must go in.
         show(kFirstPage);
         runBoth();
         EXPECT_FALSE(historyPending(marked->dir.path()));
       }},
      {"a nohistory run in between",
       [&] {
         show(kFirstPage);
         runBoth();
         show(kSecondPage);
         runBoth({"nohistory"});
         show(kFirstPage);
         runBothLeavingTheDatabaseClosed("after nohistory");
         show(kSecondPage);
         runBoth();
       }},
      {"a stretch watched only by runs that found nothing new",
       [&] {
         // An hour ago, half an hour ago and five minutes ago the page was
         // the same: only the two later runs watched the stretch up to the
         // new page's oldest song.
         show(kEarlyPage);
         runBoth({}, minute - 60 * kMinute);
         runBothLeavingTheDatabaseClosed("watching", minute - 30 * kMinute);
         runBothLeavingTheDatabaseClosed("watching on", minute - 5 * kMinute);
         EXPECT_TRUE(fileExists(marked->database() + kWatchedSuffix));
         show(kLaterPage);
         runBoth({}, minute);
         EXPECT_EQ(readFile(marked->database() + kWatchedSuffix), "");
         EXPECT_EQ(runProcess(marked->program, {"history"}, options).output.find("not watched"),
                   std::string::npos);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshCopies();
    c.steps();
    EXPECT_EQ(historyOf(*marked), historyOf(*unmarked));
  }
}

}  // namespace
