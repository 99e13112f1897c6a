// `follow` in the test build, whose polls come every 200 ms and whose waits
// after failures grow to 1.6 s at most, against stations on ports the kernel
// picks: what each block prints and when, how the process ends, and the store
// it leaves. Its output is read from a pipe while it runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "history/history_database.h"
#include "history/history_recording.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "store/playlist_store.h"
#include "tests/support/fault_run_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/run_process.h"
#include "tests/support/station_fixture.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kFixtures = VANTIRO_FIXTURE_DIR;
const std::string kStationPages = kFixtures + "/station";
// Bounds of one wait for the program: generous, since the machine may be busy.
constexpr double kReadSeconds = 15;
// How soon a stop signal must end the process.
constexpr std::chrono::milliseconds kStopBound{1000};

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Waits until `server` has accepted at least `count` connections; false
// after `seconds`.
template <typename Server>
bool waitForRequests(const Server& server, std::size_t count, double seconds) {
  const SteadyClock::time_point deadline =
      steadyNow() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  while (server.requests().size() < count) {
    if (steadyNow() >= deadline) return false;
    sleepUntil(steadyNow() + std::chrono::milliseconds(10));
  }
  return true;
}

class FollowTest : public ::testing::Test {
 protected:
  void SetUp() override { program = installProgramCopy(VANTIRO_SHORT_LIMITS_PROGRAM, dir.path()); }

  // `follow` with `words` against `host`.
  std::unique_ptr<SpawnedProcess> follow(const std::string& host,
                                         std::vector<std::string> words = {}) {
    words.insert(words.begin(), {"follow", "station", host});
    return std::make_unique<SpawnedProcess>(program, words);
  }

  // What a one-shot run with `words` prints against `host`, from a store of
  // its own, with the line end that ends each block of `follow`.
  std::string oneShotBlock(const std::string& host, std::vector<std::string> words = {}) {
    TempDir other;
    words.insert(words.begin(), {"station", host});
    std::string output =
        runProcess(installProgramCopy(VANTIRO_SHORT_LIMITS_PROGRAM, other.path()), words).output;
    if (output.empty() || output.back() != '\n') output += '\n';
    return output;
  }

  // Sends `signal` and gives how the process ended and how long that took.
  std::pair<ProcessResult, std::chrono::milliseconds> stopBy(SpawnedProcess& process, int signal) {
    const SteadyClock::time_point sent = steadyNow();
    process.sendSignal(signal);
    ProcessResult result = process.wait(kReadSeconds);
    return {result, std::chrono::duration_cast<std::chrono::milliseconds>(steadyNow() - sent)};
  }

  std::string storeBytes() const { return readFile(dir.file(kStoreFileName)); }

  TempDir dir;
  std::string program;
};

TEST_F(FollowTest, FirstBlockIsWhatARunPrintsEndedAndFlushedAtOnce) {
  StationSimulator station({kStationPages});
  const struct Case {
    const char* name;
    std::vector<std::string> words;
    bool oneLine;
  } cases[] = {
      {"the default form", {}, false},
      {"a status bar line", {"notitle", "showitems", "1"}, true},
      {"utf8", {"utf8", "showitems", "2"}, false},
      {"json", {"json"}, true},
      {"waybar", {"waybar", "width", "30"}, true},
      {"csv", {"csv"}, false},
  };
  for (const Case& c : cases) {
    const std::string want = oneShotBlock(station.host(), c.words);
    if (c.oneLine) {
      EXPECT_EQ(lineCount(want), 1u) << c.name << ": " << want;
    }
    const auto process = follow(station.host(), c.words);
    EXPECT_EQ(process->readLines(lineCount(want), kReadSeconds), want) << c.name;
    const auto [result, took] = stopBy(*process, SIGTERM);
    EXPECT_EQ(result.signal, SIGTERM) << c.name;
    EXPECT_EQ(result.output, want) << c.name;
  }
}

TEST_F(FollowTest, PrintsAChangeOnceAndNothingWhileNothingChanges) {
  StationSimulator station({kStationPages});
  // A copy run once per change beside it: its output and store are what the
  // polls must print and leave.
  TempDir runs;
  const std::string oneShot = installProgramCopy(VANTIRO_SHORT_LIMITS_PROGRAM, runs.path());
  const std::vector<std::string> words = {"notitle", "showitems", "1"};
  const auto runOnce = [&] {
    return runProcess(oneShot, {"station", station.host(), "notitle", "showitems", "1"}).output +
           "\n";
  };
  const std::string first = runOnce();
  const auto process = follow(station.host(), words);
  ASSERT_EQ(process->readLines(1, kReadSeconds), first);
  // Each poll asks for the playlist and the start page: four more polls.
  ASSERT_TRUE(waitForRequests(station, station.requests().size() + 8, kReadSeconds));
  EXPECT_EQ(process->output(), first);

  station.setPageDirectories({kFixtures + "/newsong", kStationPages});
  const std::string second = runOnce();
  ASSERT_NE(second, first);
  EXPECT_EQ(process->readLines(2, kReadSeconds), first + second);
  ASSERT_TRUE(waitForRequests(station, station.requests().size() + 8, kReadSeconds));
  EXPECT_EQ(process->output(), first + second);

  const auto [result, took] = stopBy(*process, SIGTERM);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(storeBytes(), readFile(runs.file(kStoreFileName)));
}

TEST_F(FollowTest, PrintsAFailureOnceBacksOffAndPrintsTheRecovery) {
  StationSimulator station({kStationPages});
  TempDir runs;
  const std::string oneShot = installProgramCopy(VANTIRO_SHORT_LIMITS_PROGRAM, runs.path());
  const auto runOnce = [&] {
    return runProcess(oneShot, {"station", station.host()}).output + "\n";
  };
  const std::string songs = runOnce();
  const auto process = follow(station.host());
  ASSERT_EQ(process->readLines(lineCount(songs), kReadSeconds), songs);

  // A live mix whose page cannot be read: every poll fails after two requests.
  const SteadyClock::time_point faultSet = steadyNow();
  station.setPageDirectories({kFixtures + "/broken-mix", kFixtures + "/livemix", kStationPages});
  const std::size_t before = station.requests().size();
  const std::string failed = runOnce();
  ASSERT_EQ(failed.rfind("Vantiro Radio <program exception>\n", 0), 0u) << failed;
  ASSERT_EQ(process->readLines(lineCount(songs + failed), kReadSeconds), songs + failed);
  // Four failed polls at the interval would take 0.8 s from the fault on;
  // backing off (0.4, 0.8 and 1.6 s) about 3 s.
  ASSERT_TRUE(waitForRequests(station, before + 2 + 8, kReadSeconds));
  EXPECT_GE(steadyNow() - faultSet, std::chrono::milliseconds(2000));
  EXPECT_EQ(process->output(), songs + failed);

  station.setPageDirectories({kStationPages});
  const std::string recovered = runOnce();
  EXPECT_EQ(process->readLines(lineCount(songs + failed + recovered), kReadSeconds),
            songs + failed + recovered);
  const auto [result, took] = stopBy(*process, SIGTERM);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(storeBytes(), readFile(runs.file(kStoreFileName)));
}

TEST_F(FollowTest, KeepsPollingAStationThatIsDownAndPrintsItsReturn) {
  std::uint16_t port = 0;
  {
    const HttpTestServer probe;
    port = probe.port();
  }
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const auto process = follow(host, {"showitems", "1"});
  ASSERT_EQ(process->readLines(1, kReadSeconds), "Vantiro Radio <Connection Failed>\n");
  StationSimulator station({kStationPages}, port);
  EXPECT_EQ(process->readLines(3, kReadSeconds),
            "Vantiro Radio <Connection Failed>\n" + oneShotBlock(host, {"showitems", "1"}));
  const auto [result, took] = stopBy(*process, SIGTERM);
  EXPECT_EQ(result.signal, SIGTERM);
}

// The threads of process `pid`, from its status in /proc.
int threadsOf(int pid) {
  const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("\nThreads:");
  return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 9);
}

TEST_F(FollowTest, ANameThatNeverResolvesKeepsOneLookupThreadAcrossPolls) {
  // The playlist page comes from an address; the live mix's page lies on a
  // name whose lookup is never answered.
  const SilentMixStation silent("127.83.0.54", dir.path());
  if (silent.prefix.empty()) GTEST_SKIP() << silent.whyNot;
  ProcessOptions options;
  options.prefix = silent.prefix;
  SpawnedProcess process(program, {"follow", "station", silent.station.host(), "showitems", "0"},
                         options);
  ASSERT_EQ(process.readLines(1, kReadSeconds), "Vantiro Radio <Connection Failed>\n");
  // Three more polls while the first lookup is still waiting for an answer.
  ASSERT_TRUE(waitForRequests(silent.station, 4, kReadSeconds));
  EXPECT_LE(threadsOf(process.pid()), 2);
  EXPECT_GT(silent.nameServer.queries(), 0) << "the lookup did not reach the silent server";
  EXPECT_EQ(process.output(), "Vantiro Radio <Connection Failed>\n");
  const auto [result, took] = stopBy(process, SIGTERM);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_LT(took.count(), kStopBound.count());
}

TEST_F(FollowTest, AStopSignalDuringAWaitEndsItByThatSignalAtOnceWithTheStoreSaved) {
  StationSimulator station({kStationPages});
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    ::unlink(dir.file(kStoreFileName).c_str());
    // Polls a quarter of a minute apart: the signal comes during a wait.
    const auto process = follow(station.host(), {"notitle", "showitems", "1", "every", "15"});
    ASSERT_EQ(process->readLines(1, kReadSeconds),
              oneShotBlock(station.host(), {"notitle", "showitems", "1"}))
        << strsignal(signal);
    const auto [result, took] = stopBy(*process, signal);
    EXPECT_EQ(result.signal, signal) << strsignal(signal);
    EXPECT_LT(took.count(), kStopBound.count()) << strsignal(signal);
    EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs)) << strsignal(signal);
  }
}

TEST_F(FollowTest, AStopSignalDuringAPollSavesTheSongsReadSoFar) {
  // The playlist page comes at once; the start page not before the test is done.
  // The promises outlive the server, whose thread may still wait on them.
  std::promise<void> startPageAsked;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  HttpTestServer server;
  server.serve("/core/playlist.php3",
               okResponse(readFile(kStationPages + "/core/playlist.php3"), "text/html"));
  server.serveOthers([&](const std::string&) {
    startPageAsked.set_value();
    released.wait_for(std::chrono::seconds(30));
    return okResponse("");
  });
  const auto process = follow("127.0.0.1:" + std::to_string(server.port()));
  ASSERT_EQ(startPageAsked.get_future().wait_for(std::chrono::seconds(15)),
            std::future_status::ready);
  const auto [result, took] = stopBy(*process, SIGTERM);
  release.set_value();
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_LT(took.count(), kStopBound.count());
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs));
}

TEST_F(FollowTest, AStopSignalWhileAFileIsLockedElsewhereEndsItAtOnceWithTheSongsPending) {
  StationSimulator station({kStationPages});
  const struct Case {
    const char* name;
    // Takes the lock in `directory` and holds it until the result goes.
    std::function<std::shared_ptr<void>(const TempDir& directory)> hold;
    std::string store;
    std::string storePending;
    bool historyPending;
  } cases[] = {
      {"the store",
       [](const TempDir& directory) {
         auto lock = std::make_shared<FileLock>(directory.file(kStoreFileName),
                                                std::chrono::milliseconds(0));
         return lock->held() ? std::shared_ptr<void>(lock) : nullptr;
       },
       "", recordsOf(kPlaylistSongs), false},
      {"the history",
       [](const TempDir& directory) {
         auto holder = std::make_shared<HistoryDatabase>(
             historyDatabasePath(directory.path()), HistoryDatabase::Access::write, kHistoryWait);
         return holder->begin() ? std::shared_ptr<void>(holder) : nullptr;
       },
       recordsOf(kPlaylistSongs), "", true},
  };
  for (const Case& c : cases) {
    TempDir own;
    const std::shared_ptr<void> held = c.hold(own);
    ASSERT_NE(held, nullptr) << c.name;
    const std::size_t before = station.requests().size();
    SpawnedProcess process(installProgramCopy(VANTIRO_SHORT_LIMITS_PROGRAM, own.path()),
                           {"follow", "station", station.host()});
    // Both pages asked for: the poll waits for the lock, or is about to.
    ASSERT_TRUE(waitForRequests(station, before + 2, kReadSeconds)) << c.name;
    const auto [result, took] = stopBy(process, SIGTERM);
    EXPECT_EQ(result.signal, SIGTERM) << c.name;
    EXPECT_LT(took.count(), kStopBound.count()) << c.name;
    const std::string store =
        fileExists(own.file(kStoreFileName)) ? readFile(own.file(kStoreFileName)) : "";
    EXPECT_EQ(store, c.store) << c.name;
    EXPECT_EQ(pendingRecordsIn(own.path()), c.storePending) << c.name;
    EXPECT_EQ(historyPending(own.path()), c.historyPending) << c.name;
  }
}

TEST_F(FollowTest, AStopSignalWhileTheReaderReadsNothingEndsItAtOnce) {
  // A history longer than a one-page pipe holds, all of it in the first block.
  std::vector<PlaylistEntry> history;
  for (int i = 0; i < 150; ++i) {
    history.emplace_back("t" + std::to_string(i), "An Artist of Some Length",
                         "A Title Long Enough to Fill a Line");
  }
  writeFile(dir.file(kStoreFileName), recordsOf(history));
  StationSimulator station({kStationPages});
  ProcessOptions options;
  options.pipeCapacity = 4096;
  SpawnedProcess process(
      program, {"follow", "station", station.host(), "notitle", "showitems", "-1"}, options);
  // The pipe is full: the rest of the block waits for room that never comes.
  const SteadyClock::time_point deadline = steadyNow() + std::chrono::seconds(15);
  while (process.unread() < 4096 && steadyNow() < deadline) {
    sleepUntil(steadyNow() + std::chrono::milliseconds(10));
  }
  ASSERT_EQ(process.unread(), 4096);
  const SteadyClock::time_point sent = steadyNow();
  process.sendSignal(SIGTERM);
  const ProcessResult result = process.waitWithoutReading(kReadSeconds);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(steadyNow() - sent);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_LT(took.count(), kStopBound.count());
  EXPECT_NE(storeBytes(), recordsOf(history)) << "the poll's songs were not saved";
}

// A store of `count` songs of some length, so that a block of them all fills
// a one-page pipe several times.
std::vector<PlaylistEntry> longStore(int count) {
  std::vector<PlaylistEntry> songs;
  for (int i = 0; i < count; ++i) {
    songs.emplace_back("t" + std::to_string(i), "An Artist of Some Length",
                       "A Title Long Enough to Fill a Line");
  }
  return songs;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST_F(FollowTest, AReaderThatLagsMissesNoPollAndThenGetsTheNewestBlockWhole) {
  // The playlist page moves on an hour with each of the first polls, then
  // stays: seven pages of three songs each.
  constexpr int kLastHour = 6;
  const std::string page = readFile(kStationPages + "/core/playlist.php3");
  std::atomic<int> served{0};
  HttpTestServer server;
  server.serve("/core/", okResponse(readFile(kStationPages + "/core/index.html")));
  server.serveOthers([&](const std::string&) {
    char prefix[12];
    std::snprintf(prefix, sizeof prefix, "2026 %02d:", std::min(served++, kLastHour));
    return okResponse(replaceAll(page, "2026 00:", prefix));
  });
  writeFile(dir.file(kStoreFileName), recordsOf(longStore(150)));
  ProcessOptions options;
  options.pipeCapacity = 4096;
  SpawnedProcess process(
      program,
      {"follow", "station", "127.0.0.1:" + std::to_string(server.port()), "showitems", "-1"},
      options);
  // Nothing is read while the page changes six times and for a few polls
  // more: the pipe stays full, and the polls go on and record.
  ASSERT_TRUE(waitForRequests(server, 2 * (kLastHour + 4), kReadSeconds));
  EXPECT_EQ(process.unread(), 4096);
  const std::optional<std::string> plays =
      shellOutput("sqlite3 '" + historyDatabasePath(dir.path()) + "' 'SELECT count(*) FROM plays'");
  ASSERT_TRUE(plays) << "the sqlite3 program is needed";
  EXPECT_EQ(*plays, std::to_string(3 * (kLastHour + 1)) + "\n");

  // Then the reader reads: the first block whole, then only the newest.
  process.readLines(SIZE_MAX, 2.0);
  const auto [result, took] = stopBy(process, SIGTERM);
  EXPECT_EQ(result.signal, SIGTERM);
  ASSERT_FALSE(result.output.empty());
  EXPECT_EQ(result.output.back(), '\n');
  const std::vector<std::string> lines = linesOf(result.output);
  const std::string& title = lines.front();
  std::vector<std::size_t> titles;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == title) {
      titles.push_back(i);
    } else {
      EXPECT_NE(lines[i].find(" -- "), std::string::npos) << "a torn line: " << lines[i];
    }
  }
  ASSERT_EQ(titles.size(), 2u) << result.output;
  EXPECT_EQ(titles[1], 1u + 150 + 3) << "the first block is not whole";
  EXPECT_EQ(lines[titles[1] + 1], "06:41  die lichtmaschine -- nachtfalter");
}

TEST_F(FollowTest, AReaderThatLeavesEndsItByBrokenPipeAtOnceAfterTheSave) {
  const struct {
    const char* name;
    std::vector<std::string> words;
  } cases[] = {
      {"polls 200 ms apart", {}},
      {"while it waits a quarter of a minute", {"every", "15"}},
  };
  for (const auto& c : cases) {
    ::unlink(dir.file(kStoreFileName).c_str());
    StationSimulator station({kStationPages});
    std::vector<std::string> words = {"notitle", "showitems", "1"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const auto process = follow(station.host(), words);
    ASSERT_EQ(lineCount(process->readLines(1, kReadSeconds)), 1u) << c.name;
    const std::size_t asked = station.requests().size();
    const SteadyClock::time_point closed = steadyNow();
    process->closeOutput();
    const ProcessResult result = process->wait(kReadSeconds);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(steadyNow() - closed);
    EXPECT_FALSE(result.timedOut) << c.name;
    EXPECT_EQ(result.signal, SIGPIPE) << c.name;
    EXPECT_LT(took.count(), kStopBound.count()) << c.name;
    EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs)) << c.name;
    if (!c.words.empty()) {
      EXPECT_EQ(station.requests().size(), asked) << c.name << ": a poll after the reader left";
    }
  }
}

TEST_F(FollowTest, AStoreThatStaysUnwritableIsToldOnceAndOnceMoreWhenItIsSavedAgain) {
  StationSimulator station({kStationPages});
  const std::string store = dir.file(kStoreFileName);
  writeFile(store, recordsOf({{"09:00", "Archiv", "Eins"}}));
  ASSERT_EQ(::chmod(store.c_str(), 0444), 0);
  const std::string errors = dir.file("errors");
  ProcessOptions options;
  options.prefix = {"sh", "-c", "exec \"$0\" \"$@\" 2>'" + errors + "'"};
  SpawnedProcess process(program, {"follow", "station", station.host(), "notitle"}, options);
  // Five polls that cannot save, then the store can be written again.
  ASSERT_TRUE(waitForRequests(station, 10, kReadSeconds));
  ASSERT_EQ(::chmod(store.c_str(), 0644), 0);
  const std::size_t asked = station.requests().size();
  ASSERT_TRUE(waitForRequests(station, asked + 6, kReadSeconds));
  const auto [result, took] = stopBy(process, SIGTERM);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(readFile(errors), "VantiroPlaylist: the new songs could not be saved in " + store +
                                  "\nVantiroPlaylist: the new songs are saved again in " + store +
                                  "\n");
  EXPECT_EQ(storeBytes(), recordsOf(joined({{"09:00", "Archiv", "Eins"}}, kPlaylistSongs)));
}

}  // namespace
