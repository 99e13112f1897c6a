// The built program's saves when runs get in each other's way or the file
// system works against them: kills in the middle of a save, a lock held too
// long, a directory that can be written but not read, a symlink swapped
// during the run, leftovers of dead runs, a store that cannot be written. No
// song that reached the store, and no song that a run found, is lost. Each
// test starts its own station on a port the kernel picks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "history/history_database.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"
#include "platform/side_file.h"
#include "store/playlist_entry.h"
#include "store/playlist_store.h"
#include "tests/support/changing_station.h"
#include "tests/support/fault_run_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/program_copy_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/station_fixture.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kFixtures = VANTIRO_FIXTURE_DIR;
// Both pages are read while the globals are initialised, before a test starts. They use kFixtures,
// which has to stay above them because globals in one source file are initialised in the order
// they are written.
const std::string kPlaylistPage = readFile(kFixtures + "/station/core/playlist.php3");
const std::string kStartPage = readFile(kFixtures + "/station/core/index.html");
// The start of the message up to the store's path. SaveThatFailsIsToldAndFailsOnlyAStrictRun
// appends storePath() and a newline to get the full line.
const std::string kSaveFailedText = "VantiroPlaylist: the new songs could not be saved in ";

// Songs that are in the store before the runs start. None of them is among the songs the stations
// offer, so a missing one was lost by a run and could not have been added back.
const std::vector<PlaylistEntry> kStored = {{"11:00", "Archiv", "Eins"},
                                            {"11:04", "Archiv", "Zwei"}};

// Reads the store through the program's own PlaylistStore rather than as bytes, so a record cut
// short by a kill does not count as an entry.
std::vector<PlaylistEntry> loadedFrom(const std::string& directory) {
  const PlaylistStore store{boost::filesystem::path(directory)};
  return store.entries();
}

// Ignores order, extra entries and duplicates: a song stored twice passes just like a song stored
// once. Tests that must also rule out duplicates compare the number of entries or the store's
// bytes as well. An empty `songs` gives true.
bool holdsAll(const std::vector<PlaylistEntry>& entries, const std::vector<PlaylistEntry>& songs) {
  return std::all_of(songs.begin(), songs.end(), [&](const PlaylistEntry& song) {
    return std::find(entries.begin(), entries.end(), song) != entries.end();
  });
}

// A text shorter than the prefix gives false and does not throw, because compare() cuts the range
// at the end of the text.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The size check comes first because ".pending" has 8 characters: it keeps `size() - 8` from
// wrapping around for short names, and it demands at least one character before the suffix. The
// rfind() with position 0 is a test for a prefix.
std::vector<std::string> pendingFiles(const std::string& directory) {
  std::vector<std::string> pending;
  for (const std::string& name : listDirectory(directory)) {
    // The store's own, not the history's.
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pending") == 0 &&
        name.rfind(kHistoryFileName, 0) != 0) {
      pending.push_back(name);
    }
  }
  return pending;
}

// How many runs have asked `station` for the start page: each only after
// it read the playlist page's songs.
int startPagesAsked(const ChangingStation& station) {
  // The server's whole list of requests is counted anew on each call, so the number covers the
  // station's lifetime and not the time since the last call.
  const std::vector<std::string> requests = station.server.requests();
  return static_cast<int>(std::count_if(requests.begin(), requests.end(), [](const std::string& r) {
    return targetOf(r) == "/core/";
  }));
}

// Adds overlapping runs to the program copy fixture. The exit codes are checked here, so the tests
// that use runTogether() look at what the runs left in the directory.
class StoreRunsTest : public ProgramCopyTest {
 protected:
  // `count` runs of the program started at once; every one must end by itself.
  std::vector<ProcessResult> runTogether(int count, const std::vector<std::string>& arguments) {
    // The vector gets its full size before the threads start. Each thread then writes its own
    // element, nothing is reallocated, and no lock is needed.
    std::vector<ProcessResult> results(static_cast<std::size_t>(count));
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < results.size(); ++i) {
      // The index is captured by value because the loop goes on changing `i` while the thread
      // runs.
      runs.emplace_back([&, i] { results[i] = run(arguments); });
    }
    // The results may be read only after every thread has been joined.
    for (std::thread& t : runs) t.join();
    for (const ProcessResult& result : results) {
      EXPECT_FALSE(result.timedOut);
      EXPECT_EQ(result.exitCode, 0);
    }
    return results;
  }
};

// One undisturbed run is timed, then 40 runs are killed at random moments. After each kill, the
// bytes of all the records that could be read before must still open the file. The records pile up
// over the attempts, so a save may also start from a file that an earlier kill left with a cut
// end.
TEST_F(StoreRunsTest, InPlaceSaveKilledAtAnyMomentKeepsEveryOldRecord) {
  ChangingStation station;
  TempDir elsewhere;
  std::vector<PlaylistEntry> stored;
  for (int i = 0; i < 100; ++i) stored.emplace_back("old " + std::to_string(i), "Archiv", "x");
  writeFile(storePath(), recordsOf(stored));
  // The second hard link shows whether the save really is in place. Renaming a new file over the
  // store would leave this name with the old bytes, and the comparison of the two names in the
  // loop would fail.
  ASSERT_EQ(::link(storePath().c_str(), elsewhere.file("second-name").c_str()), 0);

  // An undisturbed run tells how long the kills must spread over.
  const auto start = steadyNow();
  ASSERT_EQ(run({"station", station.host()}).exitCode, 0);
  const double runSeconds = std::chrono::duration<double>(steadyNow() - start).count();
  // The fixed seed repeats the same sequence of random draws in every test run; the moments
  // themselves scale with the measured time. If the run took 0.2 s, the limits lie between 0 and
  // 0.3 s, so some runs are cut early and some may finish.
  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> moment(0.0, 1.5 * runSeconds);
  for (int attempt = 0; attempt < 40; ++attempt) {
    // A kill in the middle of adding leaves a cut record, which is no record.
    const std::vector<PlaylistEntry> recordsBefore = loadedFrom(dir.path());
    // The time limit is what kills the run. Its exit code is not checked, because it depends on
    // whether the run finished first.
    options.timeoutSeconds = moment(random);
    run({"station", station.host()});
    const std::string after = storeBytes();
    // The comparison uses the records that could be loaded, not the earlier bytes. A cut end left
    // by the previous kill is thereby excluded, and the next save is free to replace it.
    EXPECT_TRUE(startsWith(after, recordsOf(recordsBefore)))
        << "attempt " << attempt << ": an old record changed";
    EXPECT_GE(loadedFrom(dir.path()).size(), recordsBefore.size()) << "attempt " << attempt;
    EXPECT_EQ(readFile(elsewhere.file("second-name")), after) << "attempt " << attempt;
  }
  EXPECT_TRUE(holdsAll(loadedFrom(dir.path()), stored));
}

// Ten runs meet a lock that is not released while they live, so they must leave their songs in a
// pending file. One more run after the release has to move them into the store together with its
// own.
TEST_F(StoreRunsTest, LockHeldLongerThanTheWaitLosesNoRunsSongs) {
  ChangingStation station;
  writeFile(storePath(), recordsOf(kStored));
  constexpr int kRuns = 10;
  {
    // The zero wait makes the test fail at once if the lock is not free. The inner block limits
    // the lock's life: it must end before the next run, which has to be able to save.
    const FileLock heldElsewhere(storePath(), std::chrono::milliseconds(0));
    ASSERT_TRUE(heldElsewhere.held());
    runTogether(kRuns, {"station", station.host()});
    EXPECT_EQ(storeBytes(), recordsOf(kStored)) << "no run writes the store without the lock";
    EXPECT_EQ(pendingFiles(dir.path()).size(), 1u) << "one pending file for this user";
  }
  ASSERT_EQ(run({"station", station.host()}).exitCode, 0);
  const std::vector<PlaylistEntry> entries = loadedFrom(dir.path());
  EXPECT_TRUE(holdsAll(entries, kStored));
  // The upper limit is included: the ten runs under the lock read hours 0 to 9, and the run after
  // the release reads hour 10.
  for (int hour = 0; hour <= kRuns; ++hour) {
    EXPECT_TRUE(holdsAll(entries, songsOfHour(hour))) << "the songs of run " << hour;
  }
  // Two stored songs and three for each of the eleven runs make 35. The exact count catches songs
  // merged twice, which holdsAll() would let pass.
  EXPECT_EQ(entries.size(), kStored.size() + 3 * (kRuns + 1));
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
}

TEST_F(StoreRunsTest, SongsLeftPendingAreMergedInTheOrderTheirRunsReadThem) {
  program = installProgramCopy(VANTIRO_SHORT_LIMITS_PROGRAM, dir.path());
  // With three songs a run and two already stored, the cases come to 32 and 122 songs before the
  // merging run adds its own three.
  const struct {
    const char* name;
    int runs;
    std::chrono::milliseconds apart;
  } cases[] = {
      {"ten runs", 10, std::chrono::milliseconds(200)},
      {"more songs pending than a save keeps", 40, std::chrono::milliseconds(100)},
  };
  for (const auto& c : cases) {
    // A new station for each case starts again at hour 0, which the expected songs and times below
    // rely on.
    ChangingStation station;
    ::unlink(dir.file(userSideFileName(kStoreFileName, kPendingSuffix)).c_str());
    writeFile(storePath(), recordsOf(kStored));
    {
      const FileLock heldElsewhere(storePath(), std::chrono::milliseconds(0));
      ASSERT_TRUE(heldElsewhere.held());
      // Started one after the other, each waiting for the lock while the
      // next starts; the next one only once this one asks for the start
      // page, and so has read its songs and taken its clock, however slowly
      // programs start here.
      std::vector<std::thread> runs;
      for (int i = 0; i < c.runs; ++i) {
        // The threads use `c` and `station` by reference. Both outlive them, since all threads are
        // joined before the inner block ends.
        runs.emplace_back([&] { EXPECT_EQ(run({"station", station.host()}).exitCode, 0); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Run number `i` has asked once the count reaches i + 1; for the first run the loop waits
        // while the count is 0. The deadline keeps a run that never asks from hanging the test.
        while (startPagesAsked(station) <= i && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(c.apart);
      }
      // Joined while the lock is still held, so none of these runs can reach the store and all
      // their songs must go through the pending file.
      for (std::thread& t : runs) t.join();
      EXPECT_EQ(storeBytes(), recordsOf(kStored)) << c.name;
      EXPECT_EQ(pendingFiles(dir.path()).size(), 1u) << c.name;
    }
    ASSERT_EQ(run({"station", station.host()}).exitCode, 0) << c.name;
    // Hour `c.runs` belongs to the run just made, which merged the pending songs and added its own
    // behind them. The byte comparison below therefore checks the order as well as the content.
    std::vector<PlaylistEntry> want = joined(kStored, songsOfHours(0, c.runs));
    // When there are more songs than a save keeps, the oldest are expected to go: the erase leaves
    // the last kMaxSavedEntries.
    if (want.size() > kMaxSavedEntries) want.erase(want.begin(), want.end() - kMaxSavedEntries);
    EXPECT_EQ(storeBytes(), recordsOf(want)) << c.name;
    EXPECT_EQ(pendingFiles(dir.path()), std::vector<std::string>()) << c.name;

    // The newest come first, as the runs read them; the run that shows them
    // reads the songs of one more hour.
    char newest[3][8];
    // For ten runs this gives "11:", "10:" and "09:". Hour 11 is read by the run below that prints
    // the list, after hour 10 went to the merging run.
    for (int i = 0; i < 3; ++i) {
      std::snprintf(newest[i], sizeof newest[i], "%02d:", c.runs + 1 - i);
    }
    // Seven items are two full hours of three songs and one song of the third. With ten runs the
    // times are 11:41, 11:37, 11:33, 10:41, 10:37, 10:33 and 09:41, with no newline after the
    // last.
    const std::string shown =
        run({"station", station.host(), "notitle", "showitems", "7", "pattern", "%t"}).output;
    EXPECT_EQ(shown, std::string(newest[0]) + "41\n" + newest[0] + "37\n" + newest[0] + "33\n" +
                         newest[1] + "41\n" + newest[1] + "37\n" + newest[1] + "33\n" + newest[2] +
                         "41")
        << c.name;
  }
}

// The test process itself plays the holder with a PlaylistStore object. Its view dates from before
// the six runs, so save() has to combine its one new song with what is on disk and pending instead
// of writing out what it loaded.
TEST_F(StoreRunsTest, HolderResumedAfterOthersSavedWritesNoOlderView) {
  ChangingStation station;
  writeFile(storePath(), recordsOf(kStored));
  // The stopped holder: it loaded before all the others and saves after them.
  PlaylistStore holder{boost::filesystem::path(dir.path())};
  holder.add("23:59", "Der Letzte", "Spaet");
  constexpr int kRuns = 6;
  {
    // Keeps the six runs from writing the store, so their songs are still pending when the holder
    // saves. The lock has to be gone before holder.save(), hence the block.
    const FileLock heldByTheStoppedRun(storePath(), std::chrono::milliseconds(0));
    ASSERT_TRUE(heldByTheStoppedRun.held());
    runTogether(kRuns, {"station", station.host()});
  }
  EXPECT_EQ(holder.save(), SaveOutcome::saved);
  const std::vector<PlaylistEntry> entries = loadedFrom(dir.path());
  EXPECT_TRUE(holdsAll(entries, kStored));
  EXPECT_TRUE(holdsAll(entries, {{"23:59", "Der Letzte", "Spaet"}}));
  for (int hour = 0; hour < kRuns; ++hour) {
    EXPECT_TRUE(holdsAll(entries, songsOfHour(hour))) << "the songs of run " << hour;
  }
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
}

// Mode 0333 lets a run create and open files but not list the directory, so it cannot find files
// by looking for them. Root is not bound by these bits, so a test started as root runs the program
// as another user or is skipped.
TEST_F(StoreRunsTest, DirectoryThatCanBeWrittenButNotReadKeepsEverySongOfOverlappingRuns) {
  if (::geteuid() == 0) {
    if (!canRunAsNobody()) GTEST_SKIP() << "root reads every directory; needs setpriv";
    options.prefix = kAsNobody;
  }
  ChangingStation station;
  constexpr int kRuns = 20;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0333), 0);
  runTogether(kRuns, {"station", station.host()});
  // Reading is allowed again before the checks, because strayFiles() has to list the directory.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::vector<PlaylistEntry> entries = loadedFrom(dir.path());
  for (int hour = 0; hour < kRuns; ++hour) {
    EXPECT_TRUE(holdsAll(entries, songsOfHour(hour))) << "the songs of run " << hour;
  }
  // There was no store at the start, so twenty runs with three songs each must give exactly 60
  // entries, with nothing doubled.
  EXPECT_EQ(entries.size(), 3u * kRuns);
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
}

TEST_F(StoreRunsTest, SymlinkSwappedDuringTheRunRedirectsNothing) {
  // The start page trickles, so that the swap comes between loading and saving.
  HttpTestServer station;
  station.serve("/core/playlist.php3", okResponse(kPlaylistPage));
  station.serve("/core/", okResponse(kStartPage));
  station.setFault(ServerFault::kTrickle, std::chrono::milliseconds(2));
  TempDir shared;
  TempDir home;
  const std::string history = shared.file("history");
  const std::string victim = home.file(".bashrc");
  const std::string victimBytes = "alias ls='ls -F'\n";
  writeFile(history, recordsOf(kStored));
  writeFile(victim, victimBytes);
  ASSERT_EQ(::symlink(history.c_str(), storePath().c_str()), 0);

  ProcessResult result;
  // The run gets its own thread so that the test can swap the link while it is under way. `result`
  // may be read only after the join.
  std::thread running([&] {
    result = run({"station", "127.0.0.1:" + std::to_string(station.port())});
  });
  const auto deadline = steadyNow() + std::chrono::seconds(10);
  // The second request is the one for the start page. By then the playlist page has been read, and
  // the trickling answer leaves time for the swap before the save.
  while (station.requests().size() < 2 && steadyNow() < deadline) {
    sleepUntil(steadyNow() + std::chrono::milliseconds(5));
  }
  // The real store moves away and a link to the victim takes its name. The store path now leads
  // through `history` to .bashrc, and a save that simply followed the links would write there.
  ASSERT_EQ(::rename(history.c_str(), shared.file("moved").c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), history.c_str()), 0);
  running.join();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(readFile(victim), victimBytes);
  EXPECT_EQ(readFile(shared.file("moved")), recordsOf(kStored));
  // The pending file is expected in `shared`, the directory that the store's link points into, and
  // not beside the program.
  EXPECT_EQ(pendingFiles(shared.path()).size(), 1u) << "the run's songs wait beside the store";
}

TEST_F(StoreRunsTest, LeftoversOfDeadRunsAreTakenInAndRemoved) {
  StationSimulator station({kFixtures + "/station"});
  writeFile(storePath(), recordsOf(kStored));
  const std::vector<PlaylistEntry> left = {{"10:00", "Vergessen", "Liegen"}};
  // `old` sets the file's time back by an hour, and `kept` says whether it must survive the run.
  // Of the two numbered .tmp files only the old one goes, and its records are not merged. The
  // pending file's song is taken in before the file goes. playlists.tmp has no number in its name
  // and stays, however old it is.
  const struct {
    const char* name;
    std::string bytes;
    bool old;
    bool kept;
  } files[] = {
      {"playlists.00000000000000a1.tmp", recordsOf(kStored), true, false},
      {"playlists.00000000000000a2.tmp", recordsOf(kStored), false, true},
      {"playlists.00000000000000a3.pending", recordsOf(left), true, false},
      {"playlists.tmp", "someone's", true, true},
  };
  for (const auto& f : files) {
    writeFile(dir.file(f.name), f.bytes);
    if (f.old) {
      // The first entry leaves the access time alone; the second sets the modification time to
      // 3600 seconds ago.
      const timespec times[2] = {{0, UTIME_OMIT}, {wallClockSeconds() - 3600, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(f.name).c_str(), times, 0), 0);
    }
  }
  ASSERT_EQ(run({"station", station.host()}).exitCode, 0);
  for (const auto& f : files) EXPECT_EQ(fileExists(dir.file(f.name)), f.kept) << f.name;
  // The order matters for the byte comparison: first the stored songs, then the pending ones, then
  // those the run itself found.
  std::vector<PlaylistEntry> want = kStored;
  want.insert(want.end(), left.begin(), left.end());
  want.insert(want.end(), kPlaylistSongs.begin(), kPlaylistSongs.end());
  EXPECT_EQ(storeBytes(), recordsOf(want));
}

// The store already holds the whole playlist page, so the pending song is the only reason to save.
// The pending file is newly written here, which shows that taking it in does not depend on age.
// `list` and `help` must leave both files as they are.
TEST_F(StoreRunsTest, PendingSongsAreTakenInByARunThatFoundNothingNew) {
  StationSimulator station({kFixtures + "/station"});
  const std::vector<PlaylistEntry> stored = joined(kStored, kPlaylistSongs);
  const std::vector<PlaylistEntry> left = {{"10:00", "Vergessen", "Liegen"}};
  const std::string pending = "playlists.00000000000000b1.pending";
  const struct {
    std::vector<std::string> arguments;
    bool takesThemIn;
  } cases[] = {{{"list"}, false}, {{"help"}, false}, {{"station", station.host()}, true}};
  for (const auto& c : cases) {
    writeFile(storePath(), recordsOf(stored));
    writeFile(dir.file(pending), recordsOf(left));
    run(c.arguments);
    EXPECT_EQ(storeBytes(), recordsOf(c.takesThemIn ? joined(stored, left) : stored))
        << c.arguments[0];
    EXPECT_EQ(fileExists(dir.file(pending)), !c.takesThemIn) << c.arguments[0];
  }
}

// The shell gets the program's path as $0 and its arguments as $@, and exec puts the program in
// its place with standard error sent to standard output. A failed save must be reported either
// way, but changes the exit code from 0 to 1 only under `strict`.
TEST_F(StoreRunsTest, SaveThatFailsIsToldAndFailsOnlyAStrictRun) {
  StationSimulator station({kFixtures + "/station"});
  // Standard error joins the captured output.
  options.prefix = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    bool readOnly;
    int exitCode;
    bool told;
  } cases[] = {
      {"a store without write bits", {}, true, 0, true},
      {"the same under strict", {"strict"}, true, 1, true},
      {"a store that takes the songs, under strict", {"strict"}, false, 0, false},
  };
  for (const auto& c : cases) {
    ::unlink(storePath().c_str());
    // Written as a new file after the unlink, because an earlier case may have left the store with
    // mode 0444, and that mode would carry over to this one.
    writeFile(storePath(), recordsOf(kStored));
    if (c.readOnly) {
      // Nothing is skipped for root in this test, so a store without write bits must be refused by
      // a root run too.
      ASSERT_EQ(::chmod(storePath().c_str(), 0444), 0);
    }
    std::vector<std::string> arguments = {"station", station.host()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
    const std::string told = kSaveFailedText + storePath() + "\n";
    EXPECT_EQ(result.output.find(told) != std::string::npos, c.told) << c.name << result.output;
    if (c.told) {
      // The message must be the last thing in the output: its position equals the output's length
      // less its own. For 100 characters with a message of 60, it has to start at 40.
      EXPECT_EQ(result.output.size() - told.size(), result.output.find(told)) << c.name;
    }
  }
}

TEST_F(StoreRunsTest, StoreGoesToTheStateDirectoryWhereNoneCanBeKeptBesideTheProgram) {
  std::vector<std::string> asUser;
  if (::geteuid() == 0) {
    if (!canRunAsNobody()) GTEST_SKIP() << "root may write every directory; needs setpriv";
    asUser = kAsNobody;
  }
  StationSimulator station({kFixtures + "/station"});
  TempDir state;
  // The directory must belong to the user the program runs as, which is the test's own user or,
  // when started as root, the one behind kAsNobody.
  makeStateDirectoryOf(state.path(), asUser.empty() ? ::geteuid() : 65534);
  const std::string xdgStore = state.file("xdg/VantiroPlaylist/playlists");
  const std::string homeStore = state.file("home/.local/state/VantiroPlaylist/playlists");
  // Without write permission no store can be created beside the program, which forces the run to
  // look for a state directory.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  // The first case has a useless HOME, so XDG_STATE_HOME alone must be enough. The second has a
  // relative XDG_STATE_HOME, which is passed over in favour of .local/state under HOME.
  const struct {
    const char* name;
    std::vector<std::string> environment;
    std::string store;
  } cases[] = {
      {"XDG_STATE_HOME", {"XDG_STATE_HOME=" + state.file("xdg"), "HOME=/nonexistent"}, xdgStore},
      {"a relative XDG_STATE_HOME counts as unset",
       {"XDG_STATE_HOME=relative", "HOME=" + state.file("home")},
       homeStore},
  };
  for (const auto& c : cases) {
    // The prefix is built anew for each case, so no variables of the previous one remain. The
    // command becomes the change of user, if needed, then `env` with the variables, then the
    // program.
    options.prefix = asUser;
    options.prefix.push_back("env");
    options.prefix.insert(options.prefix.end(), c.environment.begin(), c.environment.end());
    const ProcessResult first = run({"station", station.host()});
    EXPECT_EQ(first.exitCode, 0) << c.name;
    EXPECT_EQ(readFile(c.store), recordsOf(kPlaylistSongs)) << c.name;
    struct stat status = {};
    // Cuts the path at its last slash to get the directory the run made for the store, which must
    // be open to its owner alone.
    ASSERT_EQ(::stat(c.store.substr(0, c.store.rfind('/')).c_str(), &status), 0) << c.name;
    EXPECT_EQ(status.st_mode & 0777, 0700u) << c.name;
    // Runs with the same environment, so it must find the store at the place the first run chose.
    const ProcessResult listed = run({"list"});
    EXPECT_NE(listed.output.find("00:41"), std::string::npos) << c.name;
  }
  EXPECT_FALSE(fileExists(storePath()));
  ::chmod(dir.path().c_str(), 0755);
}

TEST_F(StoreRunsTest, AStateDirectoryOthersCouldSwapIsNotUsedAndTheRunOnlyPrints) {
  std::vector<std::string> asUser;
  uid_t user = ::geteuid();
  if (user == 0) {
    if (!canRunAsNobody()) GTEST_SKIP() << "root may write every directory; needs setpriv";
    asUser = kAsNobody;
    user = 65534;
  }
  StationSimulator station({kFixtures + "/station"});
  TempDir state;
  makeStateDirectoryOf(state.path(), user);
  TempDir shared;
  makeStateDirectoryOf(shared.path(), user);
  ASSERT_EQ(::chmod(shared.path().c_str(), 0777), 0);
  TempDir errors;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  // Named, unlike the tables of the other tests, because the cases go into a vector that can grow
  // by one below.
  struct Case {
    const char* name;
    std::string state;  // XDG_STATE_HOME
    std::string refused;
    std::string why;
  };
  // `refused` is the directory the message names and `why` the reason after "which". In the third
  // case the directory does not exist yet, so its parent is judged: the line says that it "would
  // be made in" the shared directory, which others may write.
  std::vector<Case> cases = {
      {"one that others may write", shared.path(), shared.path(), "may be written by others"},
      {"another user's", "/", "/", "belongs to user 0"},
      {"one to be made in a directory others may write", shared.file("xdg"), shared.file("xdg"),
       "would be made in " + shared.path() + ", which may be written by others"},
  };
  // Making a directory that belongs to root inside another user's takes root, so this case is
  // added only when the test was started as root.
  if (!asUser.empty()) {
    // The program's own directory in the user's state directory, made by root.
    ASSERT_EQ(::mkdir(state.file("VantiroPlaylist").c_str(), 0700), 0);
    cases.push_back({"its own directory, another user's", state.path(),
                     state.file("VantiroPlaylist"), "belongs to user 0"});
  }
  for (const Case& c : cases) {
    options.prefix = asUser;
    options.prefix.insert(options.prefix.end(), {"env", "XDG_STATE_HOME=" + c.state});
    // Standard error goes to a file of its own, so the printed songs and the message can each be
    // compared in full. The file must hold the latest run's text alone, since every check expects
    // a single line.
    options.errorFile = errors.file("stderr");
    const std::string line = "VantiroPlaylist: not using the state directory " + c.refused +
                             ", which " + c.why +
                             "; this run keeps no store and no history and only prints the "
                             "station's songs\n";
    for (int i = 0; i < 2; ++i) {
      // Nothing is kept, so the second run finds the same songs new.
      const ProcessResult result = run({"station", station.host()});
      EXPECT_EQ(result.exitCode, 0) << c.name;
      EXPECT_EQ(result.output, "Nachtexpress mit Mara\n" + std::string(kPlaylistLines)) << c.name;
      EXPECT_EQ(readFile(errors.file("stderr")), line) << c.name;
    }
    // `history` has nothing to show without a state directory and fails with the same message,
    // while `list` below succeeds with empty output.
    EXPECT_EQ(run({"history"}).exitCode, 1) << c.name;
    EXPECT_EQ(readFile(errors.file("stderr")), line) << c.name;
    const ProcessResult listed = run({"list"});
    EXPECT_EQ(listed.exitCode, 0) << c.name;
    EXPECT_EQ(listed.output, "") << c.name;
    // Refusing must also leave no trace: neither the program's directory nor the missing XDG
    // directory may have been created.
    EXPECT_FALSE(fileExists(shared.file("VantiroPlaylist"))) << c.name;
    EXPECT_FALSE(fileExists(shared.file("xdg"))) << c.name;
    EXPECT_FALSE(fileExists(state.file("VantiroPlaylist/playlists"))) << c.name;
  }
  // The error file is switched off again once the cases are done, so a later run() in this test
  // would not write to it.
  options.errorFile.clear();
  EXPECT_FALSE(fileExists(storePath()));
  ::chmod(dir.path().c_str(), 0755);
}

}  // namespace
