// The loopback build of the program where the history is most at risk: a
// reader that leaves early, output that cannot be written, stores that are
// not plain readable files, overlapping runs, links and owners. Whatever
// happens, the songs already stored and the ones this run found survive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "store/playlist_entry.h"
#include "store/playlist_store.h"
#include "tests/support/fault_run_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/program_copy_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/station_fixture.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kFixtures = VANTIRO_FIXTURE_DIR;
const std::string kStationPages = kFixtures + "/station";
// The title line and the song lines make up the whole output that a run with no usable store must
// print, so the comparisons with it also fail on a line too many.
const std::string kStationOutput = "Nachtexpress mit Mara\n" + std::string(kPlaylistLines);

// Each test that seeds these expects them first and unchanged in the saved file, with the songs of
// the run after them.
const std::vector<PlaylistEntry> kStored = {{"11:00", "Archiv", "Eins"},
                                            {"11:04", "Archiv", "Zwei"}};

// Uses lstat, so a symlink is described itself and not its target. The result of the call is not
// checked: for a missing path the fields stay zero, which matches no file type.
struct stat statusOf(const std::string& path) {
  struct stat status = {};
  ::lstat(path.c_str(), &status);
  return status;
}

// The store file as the next run sees it.
std::vector<PlaylistEntry> reloaded(const std::string& directory) {
  // Goes through PlaylistStore in the test's own process, so it takes the directory and not the
  // path of the store file.
  const PlaylistStore store{boost::filesystem::path(directory)};
  return store.entries();
}

using StoreSafetyTest = ProgramCopyTest;

TEST_F(StoreSafetyTest, OutputThatCannotBeWrittenStillSavesTheSongs) {
  StationSimulator station({kStationPages});
  // One row for each way the output can fail. The fixture's options outlive a row, so the loop
  // sets each option it uses afresh before the run.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string outputFile;
    bool readerGone;
    bool closedOutput;
    // A run killed by a signal has no exit status of its own, so SIGPIPE goes with -1. Rows with
    // signal 0 must end by themselves and report the lost output with 1.
    int wantSignal;
    int wantExitCode;
    // False for list and help, which fetch no songs: after them the store must still hold exactly
    // the bytes of kStored.
    bool saves;
  } cases[] = {
      {"a pipe whose reader has gone", {}, "", true, false, SIGPIPE, -1, true},
      {"many items into a pipe whose reader has gone",
       {"showitems", "20"},
       "",
       true,
       false,
       SIGPIPE,
       -1,
       true},
      {"list into a pipe whose reader has gone", {"list"}, "", true, false, SIGPIPE, -1, false},
      {"a full disk", {}, "/dev/full", false, false, 0, 1, true},
      {"the usage text onto a full disk", {"help"}, "/dev/full", false, false, 0, 1, false},
      {"a closed descriptor", {}, "", false, true, 0, 1, true},
  };
  for (const auto& c : cases) {
    writeFile(storePath(), recordsOf(kStored));
    options.outputFile = c.outputFile;
    options.outputReaderGone = c.readerGone;
    options.prefix.clear();
    // The shell takes the program as $0 and its arguments as $@, closes standard output and then
    // execs. Because exec replaces the shell, the exit code and signal seen here are the program's
    // own.
    if (c.closedOutput) options.prefix = {"sh", "-c", "exec \"$0\" \"$@\" >&-"};
    const ProcessResult result = run(atStation(station.host(), c.arguments));
    EXPECT_FALSE(result.timedOut) << c.name;
    EXPECT_EQ(result.signal, c.wantSignal) << c.name;
    EXPECT_EQ(result.exitCode, c.wantExitCode) << c.name;
    EXPECT_EQ(storeBytes(), recordsOf(c.saves ? joined(kStored, kPlaylistSongs) : kStored))
        << c.name;
    EXPECT_EQ(strayFiles(), std::vector<std::string>()) << c.name;
  }

  // A later run lists what the run into the gone reader found.
  options = ProcessOptions();
  // Starts again from the two stored songs, as the last row has already added the station's songs
  // and they would hide a save that failed here.
  writeFile(storePath(), recordsOf(kStored));
  options.outputReaderGone = true;
  ASSERT_EQ(run({"station", station.host()}).signal, SIGPIPE);
  options.outputReaderGone = false;
  const ProcessResult listed = run({"list"});
  EXPECT_EQ(listed.exitCode, 0);
  // 11:00 is the time of the first stored song, so the list begins with the old entries and the
  // fetched ones come later.
  EXPECT_EQ(listed.output.substr(0, 5), "11:00");
  EXPECT_NE(listed.output.find("00:41 ** Die Lichtmaschine ** Nachtfalter\n"), std::string::npos)
      << listed.output;
}

TEST_F(StoreSafetyTest, OutputCutByAFileSizeLimitKeepsWhatWasWrittenAndSaves) {
  StationSimulator station({kStationPages});
  // With 2000 dots before the artist, a single printed item already exceeds the 1000-byte limit
  // below.
  const std::vector<std::string> arguments = {"pattern", std::string(2000, '.') + "%a"};
  writeFile(storePath(), recordsOf(kStored));
  // A run without a limit gives the reference text. It also saves its songs, which is why the
  // store is written anew before the limited run.
  const std::string whole = run(atStation(station.host(), arguments)).output;
  constexpr std::size_t kLimit = 1000;
  ASSERT_GT(whole.size(), kLimit);

  writeFile(storePath(), recordsOf(kStored));
  TempDir scratch;
  options.outputFile = scratch.file("output");
  // The limit counts for each file the run writes, the store included, so kLimit must stay above
  // the size of the saved store or the save would fail too. Writing past it raises SIGXFSZ, which
  // kills a process that neither ignores nor handles it.
  options.prefix = {"prlimit", "--fsize=" + std::to_string(kLimit)};
  const ProcessResult result = run(atStation(station.host(), arguments));
  EXPECT_EQ(result.signal, 0) << "SIGXFSZ must not end the run";
  EXPECT_EQ(result.exitCode, 1);
  // The write that crosses the limit must still deliver the part that fits: exactly the first 1000
  // bytes, even in the middle of a line.
  EXPECT_EQ(readFile(scratch.file("output")), whole.substr(0, kLimit));
  EXPECT_EQ(storeBytes(), recordsOf(joined(kStored, kPlaylistSongs)));
}

TEST_F(StoreSafetyTest, MemoryRunningOutWhilePrintingStillSavesAndExitsWithOne) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves far more address space for its shadow memory than the limit below
  // allows.
  GTEST_SKIP() << "the sanitizer cannot run under an address-space limit";
#endif
  StationSimulator station({kStationPages});
  // A stored artist of 4 MiB, printed 200 times by the pattern: 800 MiB for one line.
  const std::vector<PlaylistEntry> stored = {{"11:00", std::string(4 << 20, 'a'), "long"}};
  writeFile(storePath(), recordsOf(stored));
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "%a";
  // 300 MiB is room enough to start, load the 4 MiB artist and save, but not to build the 800 MiB
  // line.
  options.prefix = {"prlimit", "--as=" + std::to_string(300 << 20)};
  const ProcessResult result =
      run({"station", station.host(), "showitems", "4", "pattern", pattern});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 1);
  // 22 bytes are the title's 21 characters and its newline. Only this much is compared: it must be
  // out before memory runs out.
  EXPECT_EQ(result.output.substr(0, 22), "Nachtexpress mit Mara\n");
  EXPECT_EQ(storeBytes(), recordsOf(joined(stored, kPlaylistSongs)));
}

TEST_F(StoreSafetyTest, StoresThatCannotBeReadOrWrittenAreLeftAsTheyWereAndNoRunBlocks) {
  StationSimulator station({kStationPages});
  const std::string stored = recordsOf(kStored);
  const struct {
    const char* name;
    // Returns void because the ASSERT macros inside leave the function with a plain return.
    std::function<void(const std::string&)> make;
    bool asNobody;
  } cases[] = {
      {"a directory", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); },
       false},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); },
       false},
      {"a link to /dev/zero",
       [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }, false},
      {"a link to /dev/null",
       [](const std::string& path) { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); }, false},
      {"a file without write bits, also for root",
       [&](const std::string& path) {
         // The content has to go in before the mode changes, since a user other than root could no
         // longer open the file for writing.
         writeFile(path, stored);
         ::chmod(path.c_str(), 0444);
       },
       false},
      {"a file its owner may write but not read",
       [&](const std::string& path) {
         writeFile(path, stored);
         // Root may read a file whatever its mode, so under root the file is given to uid 65534
         // and the program runs as that user. Any other user already owns the file and is bound by
         // mode 0200.
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         }
         ::chmod(path.c_str(), 0200);
       },
       true},
  };
  const struct {
    std::vector<std::string> arguments;
    // The usage text ends with 255 when it can be printed, unlike the 1 wanted above when the disk
    // is full.
    int exitCode;
  } paths[] = {{{}, 0}, {{"list"}, 0}, {{"help"}, 255}};
  for (const auto& c : cases) {
    options.prefix.clear();
    if (c.asNobody) {
      // Without a way to change user, root would simply read the file and the case would prove
      // nothing.
      if (::geteuid() == 0 && !canRunAsNobody()) continue;
      if (::geteuid() == 0) options.prefix = kAsNobody;
    }
    ::chmod(dir.path().c_str(), 0755);
    ::rmdir(storePath().c_str());
    ::unlink(storePath().c_str());
    // Needs a free path: mkdir, mkfifo and symlink all fail on a name that exists.
    c.make(storePath());
    // Taken once for all three command lines, so a change made by an earlier one also shows in the
    // checks after the later ones.
    const struct stat before = statusOf(storePath());
    for (const auto& p : paths) {
      const std::string trace =
          std::string(c.name) + ", " + (p.arguments.empty() ? "run" : p.arguments[0]);
      // Opening a FIFO with no writer can wait forever and /dev/zero has no end. The limit turns
      // such a hang into a failed check.
      options.timeoutSeconds = 10;
      const ProcessResult result = run(atStation(station.host(), p.arguments));
      EXPECT_FALSE(result.timedOut) << trace;
      EXPECT_EQ(result.exitCode, p.exitCode) << trace;
      if (p.arguments.empty() && !S_ISREG(before.st_mode)) {
        EXPECT_EQ(result.output, kStationOutput) << trace;
      }
      const struct stat after = statusOf(storePath());
      // The same inode shows that no new file was renamed over the store; size and modification
      // time then show that it was not rewritten in place either.
      EXPECT_EQ(after.st_ino, before.st_ino) << trace;
      EXPECT_EQ(after.st_mode, before.st_mode) << trace;
      EXPECT_EQ(after.st_size, before.st_size) << trace;
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << trace;
      // The type comes from lstat, so the links to devices are left out here; reading /dev/zero
      // back would never finish. The access check leaves out the file that the test's user may not
      // read.
      if (S_ISREG(before.st_mode) && ::access(storePath().c_str(), R_OK) == 0) {
        EXPECT_EQ(storeBytes(), stored) << trace;
      }
      EXPECT_EQ(strayFiles(), std::vector<std::string>()) << trace;
    }
  }
}

TEST_F(StoreSafetyTest, TwoOverlappingRunsBothKeepTheirSongs) {
  // The first run's live mix comes from a second server that answers only
  // once the second run is over, so the second run loads, fetches and saves
  // while the first is still fetching, however slowly it runs. The promise
  // outlives the server, whose thread may still wait on it.
  std::promise<void> secondRunOver;
  // Shared, so that the handler can wait on it again for each request it answers.
  const std::shared_future<void> released = secondRunOver.get_future().share();
  const std::string mixPage = okResponse(readFile(kFixtures + "/livemix/live/mix.php3"));
  HttpTestServer mixServer;
  mixServer.serveOthers([&](const std::string&) {
    // The bound lets the handler answer in the end even if the test never gets as far as releasing
    // it.
    released.wait_for(std::chrono::seconds(30));
    return mixPage;
  });
  TempDir pages;
  ASSERT_EQ(::mkdir(pages.file("core").c_str(), 0755), 0);
  // The page must name the port of mixServer, so that server has to exist before the page is
  // written.
  writeFile(pages.file("core/playlist.php3"),
            replaceAll(readFile(kFixtures + "/livemix/core/playlist.php3"), kStationHostPlaceholder,
                       "127.0.0.1:" + std::to_string(mixServer.port())));
  StationSimulator station({pages.path(), kStationPages});
  writeFile(storePath(), recordsOf(kStored));

  ProcessResult first;
  // This thread writes first, which may be read only after the join. Both runs use the fixture's
  // options, so these must not change until then.
  std::thread firstRun([&] { first = run({"station", station.host()}); });
  const auto deadline = steadyNow() + std::chrono::seconds(10);
  // A request here shows that the first run has read the station's playlist page, where it got
  // this address. Only then may the pages be switched for the second run. If the deadline passes
  // without one, the count after the join fails the test.
  while (mixServer.requests().empty() && steadyNow() < deadline) {
    sleepUntil(steadyNow() + std::chrono::milliseconds(5));
  }
  station.setPageDirectories({kFixtures + "/newsong", kStationPages});
  const ProcessResult second = run({"station", station.host()});
  // Must be read before the promise is set: until then the first run waits for its mix page and
  // cannot have saved all its songs.
  const std::vector<PlaylistEntry> afterSecond = reloaded(dir.path());
  secondRunOver.set_value();
  firstRun.join();
  // Exactly one request: the first run asked once, and the second run did not ask this server at
  // all.
  ASSERT_EQ(mixServer.requests().size(), 1u);
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(second.exitCode, 0);
  ASSERT_GT(afterSecond.size(), kStored.size()) << "the second run saved";

  std::vector<PlaylistEntry> firstSongs = kPlaylistSongs;
  firstSongs.emplace_back("23:55", "Kay Nordlicht", "Tiefenrausch");
  firstSongs.emplace_back("00:02", "Mira Vey", "Signal Ost");
  // The escape is one raw byte and ends at the l, which is no hex digit. Before a letter from a to
  // f the literal would have to be split.
  firstSongs.emplace_back("00:09", "Kay Nordlicht feat. \xc9lodie", "Sonnenwende");
  ASSERT_EQ(std::find(afterSecond.begin(), afterSecond.end(), firstSongs.back()), afterSecond.end())
      << "the first run must still be fetching when the second one saves";
  // The later save adds to what it finds in the file: the second run's store stays in front, and
  // the first run's songs follow in their order, without those already there.
  std::vector<PlaylistEntry> want = afterSecond;
  for (const PlaylistEntry& song : firstSongs) {
    if (std::find(afterSecond.begin(), afterSecond.end(), song) == afterSecond.end()) {
      want.push_back(song);
    }
  }
  EXPECT_EQ(storeBytes(), recordsOf(want));
  EXPECT_NE(std::find(want.begin(), want.end(), PlaylistEntry("00:45", "Nordwand", "Kaltfront")),
            want.end());
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
}

TEST_F(StoreSafetyTest, SavedStoreKeepsItsLinksAndOwner) {
  StationSimulator station({kStationPages});
  const std::string saved = recordsOf(joined(kStored, kPlaylistSongs));
  TempDir elsewhere;
  const std::string target = elsewhere.file("history");

  // A symlink stays a link, and its target gets the songs.
  writeFile(target, recordsOf(kStored));
  ASSERT_EQ(::symlink(target.c_str(), storePath().c_str()), 0);
  EXPECT_EQ(run({"station", station.host()}).exitCode, 0);
  EXPECT_TRUE(S_ISLNK(statusOf(storePath()).st_mode));
  EXPECT_EQ(readFile(target), saved);
  // The lock file stands beside the target and not beside the link, and no temporary file is left
  // there.
  EXPECT_EQ(listDirectory(elsewhere.path()), (std::vector<std::string>{"history", "history.lock"}));

  // A hard link keeps sharing the one file.
  ::unlink(storePath().c_str());
  writeFile(target, recordsOf(kStored));
  ASSERT_EQ(::link(target.c_str(), storePath().c_str()), 0);
  EXPECT_EQ(run({"station", station.host()}).exitCode, 0);
  // Renaming a new file over one name would leave the other name with the old inode and the old
  // songs, so equal inodes mean the file was written in place.
  EXPECT_EQ(statusOf(storePath()).st_ino, statusOf(target).st_ino);
  EXPECT_EQ(readFile(target), saved);

  // The checks below need chown to another user. A plain return keeps the result of the checks
  // above, where a skip would mark the whole test as skipped.
  if (::geteuid() != 0) return;
  // A run by root leaves another user's store theirs.
  ::unlink(storePath().c_str());
  writeFile(storePath(), recordsOf(kStored));
  ASSERT_EQ(::chown(storePath().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(storePath().c_str(), 0640), 0);
  EXPECT_EQ(run({"station", station.host()}).exitCode, 0);
  const struct stat status = statusOf(storePath());
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(storeBytes(), saved);
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
}

TEST_F(StoreSafetyTest, StoreTheRunMayWriteButNotReplaceIsWrittenInPlace) {
  if (!canRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  StationSimulator station({kStationPages});
  const std::string saved = recordsOf(joined(kStored, kPlaylistSongs));
  const struct {
    const char* name;
    // With 0777 the run could put a new file in place, but it would belong to nobody, who cannot
    // give it back to root. With 0755 it cannot create a file there at all. Both leave only
    // writing into the existing file.
    mode_t directoryMode;
  } cases[] = {
      {"a store of root's that anyone may write, in a directory anyone may write", 0777},
      {"a store anyone may write, in a directory nobody but root may write", 0755},
  };
  options.prefix = kAsNobody;
  for (const auto& c : cases) {
    ::chmod(dir.path().c_str(), 0755);
    ::unlink(storePath().c_str());
    writeFile(storePath(), recordsOf(kStored));
    ASSERT_EQ(::chmod(storePath().c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.directoryMode), 0);
    const struct stat before = statusOf(storePath());
    const ProcessResult result = run({"station", station.host()});
    EXPECT_EQ(result.exitCode, 0) << c.name;
    EXPECT_EQ(result.output, kStationOutput) << c.name;
    const struct stat after = statusOf(storePath());
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    // Owner 0 after a run as nobody confirms that root's own file was kept.
    EXPECT_EQ(after.st_uid, 0u) << c.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(storeBytes(), saved) << c.name;
    EXPECT_EQ(strayFiles(), std::vector<std::string>()) << c.name;
  }
}

TEST_F(StoreSafetyTest, LargeFileOfEmptyRecordsLoadsWithinAFewHundredMegabytes) {
  StationSimulator station({kStationPages});
  constexpr std::size_t kBytes = 100 * 1000 * 1000;
  writeFile(storePath(), std::string(kBytes, '\0'));
  const bool measured = ::access("/usr/bin/time", X_OK) == 0;
  if (!measured) GTEST_SKIP() << "GNU time is missing";
  TempDir scratch;
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    bool saves;
  } cases[] = {{"the usage path", {"help"}, 255, false}, {"a run", {"showitems", "4"}, 0, true}};
  // The order matters, as the file is written only once: the usage path leaves it whole, while the
  // run cuts it down to kMaxSavedEntries.
  for (const auto& c : cases) {
    // GNU time writes the peak resident size in KiB to its own file, apart from the program's
    // output.
    options.prefix = {"/usr/bin/time", "-f", "%M", "-o", scratch.file("rss")};
    const ProcessResult result = run(atStation(station.host(), c.arguments));
    std::istringstream lines(readFile(scratch.file("rss")));
    // Stays -1 if no number is found, so that the check for more than 0 fails instead of a missing
    // value passing the upper limit.
    long peakKiB = -1;
    for (std::string line; std::getline(lines, line);) {
      // GNU time puts a line of text before the number when the command exits with a status other
      // than 0, as the usage path does with 255. Only a line of digits alone counts.
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
        peakKiB = std::strtol(line.c_str(), nullptr, 10);
      }
    }
    std::printf("[ store    ] 100 MB of empty records, %s: peak RSS %ld KiB\n", c.name, peakKiB);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
    EXPECT_GT(peakKiB, 0) << c.name;
    // 409600 KiB, a little over four bytes of memory for each byte of the file.
    EXPECT_LT(peakKiB, 400 * 1024) << c.name;
    if (c.saves) {
      // Default entries stand for the empty records. The newest entries are kept up to the
      // maximum, so the new songs take the last places and empty records fill the rest.
      std::vector<PlaylistEntry> want(kMaxSavedEntries - kPlaylistSongs.size());
      want.insert(want.end(), kPlaylistSongs.begin(), kPlaylistSongs.end());
      EXPECT_EQ(storeBytes(), recordsOf(want)) << c.name;
    } else {
      EXPECT_EQ(statusOf(storePath()).st_size, static_cast<off_t>(kBytes)) << c.name;
    }
  }
}

}  // namespace
