// The loopback build of the program under faults: a save cut off by a
// file-size limit or a full disk, a store it cannot write, signals in the
// middle of a run, and a hostile station. The stored history must come out of
// each of them whole.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

using namespace std::string_literals;

const std::string kFixtures = VANTIRO_FIXTURE_DIR;
const std::string kStationPages = kFixtures + "/station";
const std::string kProgramName = "VantiroPlaylist";

const std::string kShowTitle = "Nachtexpress mit Mara";
const std::string kStationOutput = kShowTitle + "\n" + std::string(kPlaylistLines);
const std::string kProgramExceptionOutput =
    "Vantiro Radio <program exception>\n" + std::string(kPlaylistLines);

// Songs of earlier runs, with times the station's pages do not use.
std::vector<PlaylistEntry> history(std::size_t count, std::size_t titleBytes) {
  std::vector<PlaylistEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    char time[48];
    std::snprintf(time, sizeof time, "%02zu:%02zu", 12 + i / 60, i % 60);
    entries.emplace_back(time, "Archiv " + std::to_string(i),
                         std::string(titleBytes, static_cast<char>('a' + i % 26)));
  }
  return entries;
}

// The store file a run writes after adding `added` to `stored`.
std::string savedRecords(std::vector<PlaylistEntry> stored,
                         const std::vector<PlaylistEntry>& added) {
  stored.insert(stored.end(), added.begin(), added.end());
  if (stored.size() > kMaxSavedEntries) {
    stored.erase(stored.begin(), stored.end() - static_cast<std::ptrdiff_t>(kMaxSavedEntries));
  }
  return recordsOf(stored);
}

// The store file as the next run sees it, written back out: equal to the file
// only when the file is made of whole records.
std::string reloadedRecords(const std::string& directory) {
  const PlaylistStore store{boost::filesystem::path(directory)};
  return recordsOf(store.entries());
}

// A hard memory ceiling for runs that a missing bound could drive into many
// gigabytes: an address-space limit, or, since that keeps the sanitizer from
// starting, its own resident-memory limit.
std::vector<std::string> memoryCeilingPrefix() {
  constexpr long kCeilingMiB = 2048;
  if (!builtWithAddressSanitizer()) {
    return {"prlimit", "--as=" + std::to_string(kCeilingMiB * 1024 * 1024)};
  }
  const char* inherited = std::getenv("ASAN_OPTIONS");
  std::string options = inherited && *inherited ? std::string(inherited) + ":" : "";
  return {"env", "ASAN_OPTIONS=" + options + "hard_rss_limit_mb=" + std::to_string(kCeilingMiB)};
}

// Keeps a directory's mode changed for a test and restores it on the way out.
class ModeChange {
 public:
  ModeChange(std::string path, mode_t mode) : path_(std::move(path)) {
    struct stat status = {};
    ::stat(path_.c_str(), &status);
    previous_ = status.st_mode & 07777;
    ::chmod(path_.c_str(), mode);
  }
  ~ModeChange() { ::chmod(path_.c_str(), previous_); }
  ModeChange(const ModeChange&) = delete;
  ModeChange& operator=(const ModeChange&) = delete;

 private:
  std::string path_;
  mode_t previous_ = 0;
};

// Unmounts on the way out, also after a failed assertion.
class Mount {
 public:
  explicit Mount(std::string path) : path_(std::move(path)) {}
  ~Mount() { ::umount2(path_.c_str(), MNT_DETACH); }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

 private:
  std::string path_;
};

// Whether the run through `timeout --preserve-status` ended by `signal`:
// timeout passes SIGKILL on as its own end, and SIGTERM as the exit code
// 128 + 15, which the program itself never uses.
bool endedBy(const ProcessResult& result, int signal) {
  return result.signal == signal || (result.signal == 0 && result.exitCode == 128 + signal);
}

// Waits until `server` has received the whole head of its request number
// `index` (from 0); false after half a minute.
bool waitForWholeRequest(const HttpTestServer& server, std::size_t index) {
  const SteadyClock::time_point deadline = steadyNow() + std::chrono::seconds(30);
  for (;;) {
    const std::vector<std::string> requests = server.requests();
    if (requests.size() > index && (requests[index].find("\r\n\r\n") != std::string::npos ||
                                    requests[index].find("\n\n") != std::string::npos)) {
      return true;
    }
    if (steadyNow() >= deadline) return false;
    sleepUntil(steadyNow() + std::chrono::milliseconds(5));
  }
}

bool isTempFileName(const std::string& name) {
  const std::string prefix = std::string(kStoreFileName) + ".";
  const std::string suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const std::string random =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return random.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class FaultRunTest : public ProgramCopyTest {
 protected:
  // Runs the program under the memory ceiling and measures it.
  MeasuredRun runMeasured(const std::vector<std::string>& arguments = {}) {
    ProcessOptions ceiling = options;
    ceiling.prefix = memoryCeilingPrefix();
    return ::runMeasured(program, arguments, ceiling, scratch.file("peak-rss"));
  }

  TempDir scratch;  // for files that must not lie next to the program
};

TEST_F(FaultRunTest, SaveCutOffByAFileSizeLimitKeepsTheOldHistoryWhole) {
  StationSimulator station({kStationPages});
  const std::vector<PlaylistEntry> stored = history(40, 30);
  const std::string old = recordsOf(stored);
  const std::string saved = savedRecords(stored, kPlaylistSongs);
  ASSERT_GT(saved.size(), old.size());

  const struct {
    const char* name;
    std::size_t limit;
    bool saves;
  } cases[] = {
      {"no byte may be written", 0, false},
      {"cut after the first byte", 1, false},
      {"cut inside the first record", 20, false},
      {"cut halfway through the old history", old.size() / 2, false},
      {"cut one byte short of the new file", saved.size() - 1, false},
      {"just enough room: the limit alone hinders nothing", saved.size(), true},
  };
  for (const auto& c : cases) {
    writeFile(storePath(), old);
    options.prefix = {"prlimit", "--fsize=" + std::to_string(c.limit)};
    const ProcessResult result = run({"station", station.host()});
    EXPECT_FALSE(result.timedOut) << c.name;
    EXPECT_EQ(result.signal, 0) << c.name;
    EXPECT_EQ(result.exitCode, 0) << c.name;
    EXPECT_EQ(result.output, kStationOutput) << c.name;
    EXPECT_EQ(storeBytes(), c.saves ? saved : old) << c.name;
    EXPECT_EQ(reloadedRecords(dir.path()), storeBytes()) << c.name;
    EXPECT_EQ(strayFiles(), std::vector<std::string>()) << c.name;
  }
}

TEST_F(FaultRunTest, SaveOnAFullDiskKeepsTheOldHistoryWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  // The program lies next to its store, so the small disk holds a copy of it.
  constexpr std::size_t kPage = 4096;
  const std::size_t programBytes = readFile(VANTIRO_LOOPBACK_PROGRAM).size();
  const std::size_t diskBytes = (programBytes / kPage + 1) * kPage + 64 * 1024;
  const std::string disk = dir.file("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  ProcessOptions quick;
  quick.timeoutSeconds = 10;
  const ProcessResult mounted = runProcess(
      "mount", {"-t", "tmpfs", "-o", "size=" + std::to_string(diskBytes), "tmpfs", disk}, quick);
  if (mounted.exitCode != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  const Mount unmountAtEnd(disk);

  StationSimulator station({kStationPages});
  const std::string diskProgram = installProgramCopy(VANTIRO_LOOPBACK_PROGRAM, disk);
  const std::string diskStore = disk + "/" + kStoreFileName;
  // More than a page of history, so that a save can also stop part-way.
  const std::vector<PlaylistEntry> stored = history(100, 60);
  const std::string old = recordsOf(stored);
  const std::string saved = savedRecords(stored, kPlaylistSongs);
  ASSERT_GT(saved.size(), 2 * kPage);
  writeFile(diskStore, old);

  const struct {
    const char* name;
    std::size_t freeBytes;
  } cases[] = {
      {"not a byte free", 0},
      {"one page free: the save stops part-way", kPage},
  };
  const std::string filler = disk + "/filler";
  for (const auto& c : cases) {
    {
      std::ofstream fill(filler, std::ios::binary);
      const std::string chunk(kPage, 'f');
      while (fill.write(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
      }
    }
    struct stat filled = {};
    ASSERT_EQ(::stat(filler.c_str(), &filled), 0);
    ASSERT_EQ(::truncate(filler.c_str(), filled.st_size - static_cast<off_t>(c.freeBytes)), 0);
    struct statvfs space = {};
    ASSERT_EQ(::statvfs(disk.c_str(), &space), 0);
    EXPECT_LE(space.f_bavail * space.f_bsize, c.freeBytes) << c.name;

    const ProcessResult result = runProcess(diskProgram, atStation(station.host(), {}), options);
    EXPECT_FALSE(result.timedOut) << c.name;
    EXPECT_EQ(result.exitCode, 0) << c.name;
    EXPECT_EQ(result.output, kStationOutput) << c.name;
    EXPECT_EQ(readFile(diskStore), old) << c.name;
    EXPECT_EQ(withoutHistoryFiles(listDirectory(disk)),
              std::vector<std::string>({kProgramName, "filler", "playlists", "playlists.lock"}))
        << c.name;
    ::unlink(filler.c_str());
  }

  // With the room back the same run saves: the disk was the only obstacle.
  const ProcessResult result = runProcess(diskProgram, atStation(station.host(), {}), options);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(readFile(diskStore), saved);
}

TEST_F(FaultRunTest, StoreThatIsADirectoryLeavesTheRunAsItWouldBe) {
  StationSimulator station({kStationPages});
  ASSERT_EQ(::mkdir(storePath().c_str(), 0755), 0);
  const ProcessResult result = run({"station", station.host()});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, kStationOutput);
  struct stat status = {};
  ASSERT_EQ(::stat(storePath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(listDirectory(storePath()), std::vector<std::string>());
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
}

TEST_F(FaultRunTest, StoreInADirectoryThatIsNotWritableStaysAsItWas) {
  // Neither the directory nor the file may be written by the run. The user's
  // own store is read, and its owner may write it in place. Root's, in a run
  // as nobody, is not this user's store at all: the state directory holds
  // nobody's own.
  const bool root = ::geteuid() == 0;
  if (root && !canRunAsNobody()) GTEST_SKIP() << "running as root without setpriv";
  if (root) options.prefix = kAsNobody;
  TempDir state;
  makeStateDirectoryOf(state.path(), root ? 65534 : ::geteuid());
  options.prefix.insert(options.prefix.end(), {"env", "XDG_STATE_HOME=" + state.path()});
  StationSimulator station({kStationPages});
  const std::vector<PlaylistEntry> stored = history(5, 10);
  writeFile(storePath(), recordsOf(stored));
  ASSERT_EQ(::chmod(storePath().c_str(), 0444), 0);
  const ModeChange readOnly(dir.path(), 0555);

  ProcessResult result = run({"station", station.host()});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, kStationOutput);
  EXPECT_EQ(storeBytes(), recordsOf(stored));
  EXPECT_EQ(strayFiles(), std::vector<std::string>());
  EXPECT_EQ(readFile(state.file("VantiroPlaylist/playlists")),
            root ? recordsOf(kPlaylistSongs) : "");

  // The user's own stored songs were read: they follow the page's songs.
  result = run({"station", station.host(), "showitems", "4"});
  EXPECT_EQ(result.output,
            root ? kStationOutput : kStationOutput + "\n12:04  archiv 4 -- eeeeeeeeee");
}

TEST_F(FaultRunTest, SignalWhileTheMixPageTricklesLeavesTheOldStoreAndNoTempFile) {
  // The mix page comes from a second server that trickles, so the playlist
  // page's songs are already added when the signal comes.
  HttpTestServer mixServer;
  mixServer.serve("/live/mix.php3?mix=12&amp;view=full",
                  okResponse(readFile(kFixtures + "/livemix/live/mix.php3")));
  TempDir pages;
  ASSERT_EQ(::mkdir(pages.file("core").c_str(), 0755), 0);
  writeFile(pages.file("core/playlist.php3"),
            pageLinkingTo("/livemix/core/playlist.php3",
                          "127.0.0.1:" + std::to_string(mixServer.port())));
  StationSimulator station({pages.path(), kStationPages});
  const std::vector<PlaylistEntry> stored = history(20, 20);
  const std::string old = recordsOf(stored);

  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGKILL", SIGKILL}};
  for (const auto& c : cases) {
    writeFile(storePath(), old);
    mixServer.setFault(ServerFault::kTrickle, std::chrono::milliseconds(20));
    const std::size_t mixRequests = mixServer.requests().size();
    SpawnedProcess process(program, {"station", station.host()}, options);
    // The signal comes once the mix page is asked for, however slowly the
    // run got there; the page takes seconds more to trickle.
    ASSERT_TRUE(waitForWholeRequest(mixServer, mixRequests)) << c.name;
    process.sendSignal(c.signal);
    const ProcessResult result = process.wait(30);
    EXPECT_FALSE(result.timedOut) << c.name;
    EXPECT_TRUE(endedBy(result, c.signal))
        << c.name << ": " << result.exitCode << "/" << result.signal;
    EXPECT_EQ(result.output, "") << c.name;
    EXPECT_EQ(mixServer.requests().size(), mixRequests + 1) << c.name;
    EXPECT_EQ(storeBytes(), old) << c.name;
    EXPECT_EQ(strayFiles(), std::vector<std::string>()) << c.name;
  }

  // The next run reads the untouched store and adds both pages' songs.
  mixServer.setFault(ServerFault::kNone);
  const ProcessResult result = run({"station", station.host()});
  EXPECT_EQ(result.exitCode, 0);
  std::vector<PlaylistEntry> added = kPlaylistSongs;
  added.emplace_back("23:55", "Kay Nordlicht", "Tiefenrausch");
  added.emplace_back("00:02", "Mira Vey", "Signal Ost");
  added.emplace_back("00:09", "Kay Nordlicht feat. \xc9lodie", "Sonnenwende");
  EXPECT_EQ(storeBytes(), savedRecords(stored, added));
}

TEST_F(FaultRunTest, SignalsAroundTheSaveLeaveEitherTheOldOrTheNewStore) {
  StationSimulator station({kStationPages});
  // A large history makes the save take long enough to be hit.
  const std::vector<PlaylistEntry> stored = history(99, 16 * 1024);
  const std::string old = recordsOf(stored);
  const std::string saved = savedRecords(stored, kPlaylistSongs);

  // A whole run, timed, to place the signals around its end.
  writeFile(storePath(), old);
  const auto start = steadyNow();
  ProcessResult result = run({"station", station.host()});
  const double runSeconds = std::chrono::duration<double>(steadyNow() - start).count();
  ASSERT_EQ(result.exitCode, 0);
  ASSERT_EQ(storeBytes(), saved);

  constexpr int kRunsPerSignal = 20;
  const struct {
    const char* name;
    int signal;
    const char* timeoutName;
  } cases[] = {{"SIGTERM", SIGTERM, "TERM"},
               {"SIGALRM", SIGALRM, "ALRM"},
               {"SIGUSR1", SIGUSR1, "USR1"},
               {"SIGXCPU", SIGXCPU, "XCPU"},
               {"SIGKILL", SIGKILL, "KILL"}};
  std::string leftTempFile;
  for (const auto& c : cases) {
    int unfinished = 0, keptOld = 0, gotNew = 0, afterOutput = 0, tempFilesLeft = 0;
    for (int i = 0; i < kRunsPerSignal; ++i) {
      writeFile(storePath(), old);
      // From a third of a run's time to a fifth past its end.
      char delay[32];
      std::snprintf(delay, sizeof delay, "%.4f",
                    runSeconds * (0.33 + 0.87 * i / (kRunsPerSignal - 1)));
      options.prefix = {"timeout", "--preserve-status", "-s", c.timeoutName, delay};
      result = run({"station", station.host()});
      const std::string trace = std::string(c.name) + " after " + delay + " s";
      ASSERT_FALSE(result.timedOut) << trace;
      const std::string bytes = storeBytes();
      if (endedBy(result, c.signal)) {
        EXPECT_TRUE(bytes == old || bytes == saved) << trace << ": " << bytes.size() << " bytes";
        ++unfinished;
        keptOld += bytes == old;
        gotNew += bytes == saved;
        afterOutput += result.output == kStationOutput;
        // Whatever was printed stands; the save comes after all of it.
        EXPECT_EQ(kStationOutput.compare(0, result.output.size(), result.output), 0) << trace;
        if (bytes == saved) {
          EXPECT_EQ(result.output, kStationOutput) << trace;
        }
      } else {
        EXPECT_EQ(result.signal, 0) << trace;
        EXPECT_EQ(result.exitCode, 0) << trace;
        EXPECT_TRUE(bytes == saved) << trace << ": " << bytes.size() << " bytes";
      }
      EXPECT_EQ(reloadedRecords(dir.path()), bytes) << trace;
      for (const std::string& name : strayFiles()) {
        if (name == leftTempFile) continue;
        // Only a save cut off by SIGKILL leaves its temporary file, holding a
        // part of the new records; any other signal waits for the save to finish.
        EXPECT_TRUE(isTempFileName(name)) << trace << ": " << name;
        EXPECT_TRUE(endedBy(result, c.signal)) << trace << ": " << name;
        EXPECT_EQ(c.signal, SIGKILL) << trace << ": " << name;
        const std::string part = readFile(dir.file(name));
        EXPECT_EQ(saved.compare(0, part.size(), part), 0) << trace << ": " << name;
        ++tempFilesLeft;
        if (leftTempFile.empty()) {
          leftTempFile = name;
        } else {
          ::unlink(dir.file(name).c_str());
        }
      }
    }
    std::printf(
        "[ fault    ] %s at %d delays over a %.3f s run: %d unfinished (%d after the output; "
        "store old %d, new %d), %d temporary files left\n",
        c.name, kRunsPerSignal, runSeconds, unfinished, afterOutput, keptOld, gotNew,
        tempFilesLeft);
  }

  // A temporary file left by a killed save is not read: the next run sees
  // only the store file.
  if (!leftTempFile.empty()) {
    writeFile(storePath(), old);
    options.prefix.clear();
    result = run({"station", station.host()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, kStationOutput);
    EXPECT_EQ(storeBytes(), saved);
  }
}

// A station that sends too much, or nothing but markers: each run ends
// normally, within the fetch time limits and with bounded memory.
TEST_F(FaultRunTest, HostileStationPagesEndTheRunNormallyWithBoundedMemory) {
  constexpr std::size_t kMiB = 1024 * 1024;
  const std::string playlist = readFile(kFixtures + "/station/core/playlist.php3");
  const std::string startPage = readFile(kFixtures + "/station/core/index.html");
  const std::string mixPage = readFile(kFixtures + "/livemix/live/mix.php3");
  // One station for every case: each case gives it the pages it serves.
  HttpTestServer station;
  const std::string mixPlaylist = pageLinkingTo("/livemix/core/playlist.php3", station.host());
  const std::string mixTarget = "/live/mix.php3?mix=12&amp;view=full";
  const std::string longLinkPath = "/live/" + std::string(100 * 1024, 'm');

  const auto nulInEveryCell = [](std::string page) {
    page = replaceAll(page, "<TD NOWRAP>", "<TD NOWRAP>\0"s);
    return replaceAll(page, "</TD>", "\0</TD>"s);
  };
  const std::vector<PlaylistEntry> nulSongs = {
      {"00:33\0"s, "\0The Quiet Hours\0"s, "\0Slow Motion Caf\xe9\0"s},
      {"00:37\0"s, "\0Bj\xf6rn K\xe4ssler\0"s,
       "\0\xdc"
       "ber den D\xe4"
       "chern\0"s},
      {"00:41\0"s, "\0Die Lichtmaschine\0"s, "\0Nachtfalter\0"s},
  };
  const std::vector<PlaylistEntry> emptySongs(3);

  const struct {
    const char* name;
    std::string playlistResponse;
    std::string otherTarget;  // the start page, or the mix page
    std::string otherResponse;
    std::string output;
    std::vector<PlaylistEntry> added;
    long peakRssLimitMiB;
  } cases[] = {
      {"a 64 MiB playlist page",
       okResponse(repeated("<TR><TD>Vorschau: Nachtexpress</TD></TR>\n", 64 * kMiB) + playlist),
       "/core/", okResponse(startPage), kStationOutput, kPlaylistSongs, 512},
      {"a start page whose head is a million bytes without an empty line", okResponse(playlist),
       "/core/",
       "HTTP/1.0 200 OK\r\n" + repeated("X-Filler: " + std::string(20, 'x') + "\r\n", kMiB),
       "\n" + std::string(kPlaylistLines), kPlaylistSongs, 256},
      {"a playlist page of nothing but markers, without a link's end",
       okResponse(repeated("artist<TD NOWRAP></TD></TR>zeit lief ein live-mix<A HREF='", 4 * kMiB)),
       "/core/",
       okResponse(startPage),
       kShowTitle + "\n",
       {},
       256},
      {"a playlist page of nothing but empty cells",
       okResponse("artist" + repeated("<TD NOWRAP></TD>", 4 * kMiB) + "</TR>"), "/core/",
       okResponse(startPage), kShowTitle + "\n\n\n", emptySongs, 256},
      {"a live-mix link of 100 KiB", okResponse(replaceAll(mixPlaylist, mixTarget, longLinkPath)),
       "/core/", okResponse(startPage), kProgramExceptionOutput, kPlaylistSongs, 256},
      {"NUL bytes in every cell", okResponse(nulInEveryCell(playlist)), "/core/",
       okResponse(replaceAll(startPage, kShowTitle, "Nachtexpress\0mit\0Mara"s)),
       "Nachtexpress\0mit\0Mara\n"
       "00:41\0  \0die lichtmaschine\0 -- \0nachtfalter\0\n"
       "00:37\0  \0bj\x94rn k\x84ssler\0 -- \0\x81"
       "ber den d\x84"
       "chern\0\n"
       "00:33\0  \0the quiet hours\0 -- \0slow motion caf\x82\0"s,
       nulSongs, 256},
      {"NUL bytes in every cell of the live-mix page",
       okResponse(mixPlaylist),
       mixTarget,
       okResponse(replaceAll(replaceAll(mixPage, "%>", "%>\0"s), "</TD>", "\0</TD>"s)),
       "Live-Mix: DJ Kay &amp; Friends\0\n"
       "\0"
       "00:09\0  \0kay nordlicht feat. \x82lodie\0 -- \0sonnenwende\0\n"
       "\0"
       "00:02\0  \0mira vey\0 -- \0signal ost\0\n"
       "\0"
       "23:55\0  \0kay nordlicht\0 -- \0tiefenrausch\0"s,
       {kPlaylistSongs[0],
        kPlaylistSongs[1],
        kPlaylistSongs[2],
        {"\0"
         "23:55\0"s,
         "\0Kay Nordlicht\0"s, "\0Tiefenrausch\0"s},
        {"\0"
         "00:02\0"s,
         "\0Mira Vey\0"s, "\0Signal Ost\0"s},
        {"\0"
         "00:09\0"s,
         "\0Kay Nordlicht feat. \xc9lodie\0"s, "\0Sonnenwende\0"s}},
       256},
  };
  options.timeoutSeconds = 40;
  for (const auto& c : cases) {
    station.serve("/core/playlist.php3", c.playlistResponse);
    station.serve(c.otherTarget, c.otherResponse);
    const std::size_t earlierRequests = station.requests().size();
    ::unlink(storePath().c_str());

    const MeasuredRun run = runMeasured({"station", station.host(), "showitems", "3"});
    std::printf("[ fault    ] %s: %.2f s, peak RSS %ld KiB\n", c.name, run.seconds, run.peakRssKiB);
    EXPECT_FALSE(run.result.timedOut) << c.name;
    EXPECT_EQ(run.result.signal, 0) << c.name;
    EXPECT_EQ(run.result.exitCode, 0) << c.name;
    EXPECT_EQ(run.result.output, c.output) << c.name;
    EXPECT_TRUE(storeBytes() == recordsOf(c.added)) << c.name << ": " << storeBytes().size();
    EXPECT_LT(run.seconds, 30) << c.name;
    EXPECT_LT(run.peakRssKiB, c.peakRssLimitMiB * 1024) << c.name;
    const std::vector<std::string> requests = station.requests();
    ASSERT_EQ(requests.size(), earlierRequests + 2) << c.name;
    // However long the link, the request line stays within the path's capacity.
    EXPECT_LT(requests.back().find("\r\n"), 4 + 1024 + 11) << c.name;
  }
}

TEST_F(FaultRunTest, LiveMixPageOfNothingButCellMarkersFailsWithinAMemoryBudget) {
  // Each "%>" without a "</TD>" opens a cell to the end of the block, so the
  // songs of this page alone would take about n * n / 8 bytes.
  HttpTestServer station;
  station.serve("/core/playlist.php3",
                okResponse(pageLinkingTo("/livemix/core/playlist.php3", station.host())));
  station.serve(
      "/live/mix.php3?mix=12&amp;view=full",
      okResponse("<TR><TD CLASS=CELL COLSPAN=4>Live-Mix</TD>artist" + repeated("%>", 1024 * 1024)));
  options.timeoutSeconds = 40;
  const MeasuredRun run = runMeasured({"station", station.host()});
  std::printf("[ fault    ] 1 MiB of cell markers: %.2f s, peak RSS %ld KiB\n", run.seconds,
              run.peakRssKiB);
  EXPECT_FALSE(run.result.timedOut);
  EXPECT_EQ(run.result.signal, 0);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.output, kProgramExceptionOutput);
  EXPECT_TRUE(storeBytes() == recordsOf(kPlaylistSongs)) << storeBytes().size() << " bytes";
  EXPECT_LT(run.peakRssKiB, 512 * 1024);
}

}  // namespace
