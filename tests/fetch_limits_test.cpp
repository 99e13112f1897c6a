// The loopback build of the program against stations that never stop
// sending, announce lengths they do not send, fill a live-mix page with empty
// cells or never answer a name lookup: every run ends on time, within its
// memory bounds, with the output and store it must have.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http/http_client.h"
#include "scrape/live_mix_page.h"
#include "store/playlist_store.h"
#include "tests/support/fault_run_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/run_process.h"
#include "tests/support/station_fixture.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

constexpr std::size_t kMiB = 1024 * 1024;
const std::string kFixtures = VANTIRO_FIXTURE_DIR;
const std::string kFailedOutput = "Vantiro Radio <Connection Failed>\n";
// The `&amp;` stays undecoded on purpose: the mix page is served under exactly this target.
const std::string kMixTarget = "/live/mix.php3?mix=12&amp;view=full";

// The short-limits program's fetch limit, in seconds.
constexpr double kFetchLimit = VANTIRO_SHORT_FETCH_MS / 1000.0;
// A run that the fetch limit ends is over well within this, however busy the
// machine: starting and ending a process add far less, and without the short
// limit the run would go on to the program's own 30 s.
constexpr double kEndedByTheFetchLimit = 3 * kFetchLimit;

// The program's own limits, in seconds.
constexpr double kConnectTimeoutSeconds = kConnectTimeout.count() / 1000.0;
constexpr double kIdleTimeoutSeconds = kIdleTimeout.count() / 1000.0;
constexpr double kRunFetchTimeoutSeconds = kRunFetchTimeout.count() / 1000.0;

// The sanitizer's own memory comes on top of every figure below.
long sanitizerSlackMiB() { return builtWithAddressSanitizer() ? 96 : 0; }

// No Content-Length is announced, so only the close of the connection marks the end of a body that
// follows this head.
const std::string kOkHead = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

// A station on a loopback port the kernel picks, whose answers need not end: a target gets its
// opening bytes and then, if it has them, the same bytes again and again
// with a pause between, until the program goes away.
class EndlessStation {
 public:
  struct Answer {
    std::string opening;
    std::string repeat;  // empty: the answer ends after its opening
    milliseconds pause{0};
  };

  // Throws when the pipe or the listener cannot be had, so a constructed station is already
  // listening and its port is known.
  explicit EndlessStation(std::map<std::string, Answer> answers) : answers_(std::move(answers)) {
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    listener_ = listenOnLoopback(0, 8);
    port_ = listener_ < 0 ? 0 : boundPort(listener_);
    if (port_ == 0) throw std::runtime_error("cannot listen on loopback");
    // The thread starts last because run() uses the listener and the wake pipe without a lock;
    // both must be set before it begins.
    thread_ = std::thread([this] { run(); });
  }

  // Ends the station even in the middle of an endless answer. The thread is joined before the
  // descriptors are closed, since until then it may still poll them.
  ~EndlessStation() {
    const char stop = 's';
    // The byte is never read back, so the pipe stays readable and each later wait() fails too.
    // That is how one write gets the thread out of nested loops.
    while (::write(wakeWrite_, &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
  }

  // The running thread holds `this`, and the destructor closes the descriptors, so there must be
  // just one object for them.
  EndlessStation(const EndlessStation&) = delete;
  EndlessStation& operator=(const EndlessStation&) = delete;

  // Bytes sent in answers so far.
  std::size_t bytesSent() const { return sent_; }
  std::string host() const { return loopbackHost(port_); }

 private:
  // Waits for `events` on `descriptor` at most `timeoutMs` (-1: forever);
  // false on time-out or when the station stops.
  bool wait(int descriptor, short events, int timeoutMs) const {
    // The wake pipe is polled beside the descriptor, so a stop also ends a wait without a time
    // limit.
    pollfd entries[2] = {{descriptor, events, 0}, {wakeRead_, POLLIN, 0}};
    for (;;) {
      const int ready = ::poll(entries, 2, timeoutMs);
      // A signal restarts the wait with its full time-out.
      if (ready < 0 && errno == EINTR) continue;
      // An error or hang-up on the descriptor counts as ready too; the send or recv that follows
      // reports it. If a stop comes together with data, the stop wins.
      return ready > 0 && entries[1].revents == 0;
    }
  }

  // Sends all of `bytes`, in as many pieces as the socket takes. False means that the program
  // closed the connection or the station is stopping, and the caller gives up the answer.
  bool sendAll(int connection, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      if (!wait(connection, POLLOUT, -1)) return false;
      // MSG_DONTWAIT keeps the waiting in wait(), where a stop is noticed; a blocking send to a
      // program that reads nothing would hold up the destructor. MSG_NOSIGNAL turns a closed
      // connection into an error instead of a SIGPIPE that would end the test program.
      const ssize_t count =
          ::send(connection, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (count <= 0) return false;
      // A send may take only part of the bytes, so the next one goes on from here.
      done += static_cast<std::size_t>(count);
      sent_ += static_cast<std::size_t>(count);
    }
    return true;
  }

  // Serves one request and leaves closing the connection to run(). An answer with a repeat ends
  // only when a send fails, because the program has gone or the station stops.
  void handle(int connection) {
    std::string request;
    char buffer[4096];
    // The request may come in several pieces; it is complete at the empty line. Each piece has 5 s
    // to come, so a silent client cannot hold the thread for good.
    while (request.find("\r\n\r\n") == std::string::npos) {
      if (!wait(connection, POLLIN, 5000)) return;
      const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
      if (count <= 0) return;
      request.append(buffer, static_cast<std::size_t>(count));
    }
    // The target lies between the first two spaces: in "GET /core/playlist.php3 HTTP/1.0" it
    // begins at 4, the next space is at 23, and 19 characters are taken. It must match a key of
    // the map exactly.
    const std::size_t targetBegin = request.find(' ') + 1;
    const std::string target =
        request.substr(targetBegin, request.find(' ', targetBegin) - targetBegin);
    const auto answer = answers_.find(target);
    if (answer == answers_.end()) {
      sendAll(connection, "HTTP/1.0 404 Not Found\r\n\r\n");
      return;
    }
    if (!sendAll(connection, answer->second.opening)) return;
    while (!answer->second.repeat.empty()) {
      if (!sendAll(connection, answer->second.repeat)) return;
      const int pause = static_cast<int>(answer->second.pause.count());
      if (pause > 0 && wait(wakeRead_, POLLIN, pause)) return;
    }
    ::shutdown(connection, SHUT_WR);
    // Reads until the program closes its side, since closing a socket with unread input can reset
    // the connection and lose the end of the answer.
    while (wait(connection, POLLIN, 5000) && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
  }

  // Connections are served one after another; a second one waits in the listen queue until
  // handle() is done with the first.
  void run() {
    while (wait(listener_, POLLIN, -1)) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      handle(connection);
      ::close(connection);
    }
  }

  const std::map<std::string, Answer> answers_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  // Atomic because the test reads the count while the station's thread may still be adding to it.
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

// Each test gets fresh directories. The program's copy and its store lie in `dir`; the
// measurements go to `scratch`, so they add no files beside the program.
class FetchLimitsTest : public ::testing::Test {
 protected:
  // Runs a copy of `builtProgram` through `prefix`, measured.
  MeasuredRun runMeasured(const std::string& builtProgram,
                          const std::vector<std::string>& arguments = {},
                          const std::vector<std::string>& prefix = {}) {
    const std::string program = installProgramCopy(builtProgram, dir.path());
    ProcessOptions options;
    // Only a net for a run that hangs; the tests check their own, much shorter bounds.
    options.timeoutSeconds = 60;
    options.prefix = prefix;
    // The leading `::` reaches the free function, which this member of the same name would
    // otherwise hide.
    return ::runMeasured(program, arguments, options, scratch.file("peak-rss"));
  }

  std::string storeBytes() const { return readFile(dir.file(kStoreFileName)); }

  TempDir dir;
  TempDir scratch;
};

TEST_F(FetchLimitsTest, EndlessResponsesFailWithinTheFetchLimitAndBoundedMemory) {
  const std::string filler(64 * 1024, 'x');
  const std::string heldFiller = repeated("<TR><TD NOWRAP>Vorschau</TD>\n", 64 * 1024);
  const struct {
    const char* name;
    EndlessStation::Answer answer;
    long peakRssLimitMiB;
  } cases[] = {
      {"a head that never ends, at full speed",
       {"HTTP/1.0 200 OK\r\n", "X-Filler: " + filler + "\r\n"},
       24},
      {"a head that never ends, a line every 20 ms",
       {"HTTP/1.0 200 OK\r\n", "X-Filler: x\r\n", milliseconds(20)},
       16},
      {"a body that never ends, at full speed, held from its first marker",
       {kOkHead + "artist", heldFiller},
       256 + 24},
      {"a body that never ends, at full speed, without a marker to keep", {kOkHead, filler}, 16},
      {"a body that never ends, a few bytes every 20 ms",
       {kOkHead + "artist", "<TR><TD NOWRAP>", milliseconds(20)},
       16},
  };
  for (const auto& c : cases) {
    EndlessStation station({{"/core/playlist.php3", c.answer}});
    ::unlink(dir.file(kStoreFileName).c_str());
    const MeasuredRun run =
        runMeasured(VANTIRO_SHORT_LIMITS_PROGRAM, atStation(station.host(), {}));
    std::printf("[ limits   ] %s: %.2f s, peak RSS %ld KiB, %zu MiB sent\n", c.name, run.seconds,
                run.peakRssKiB, station.bytesSent() / kMiB);
    EXPECT_FALSE(run.result.timedOut) << c.name;
    EXPECT_EQ(run.result.exitCode, 0) << c.name;
    EXPECT_EQ(run.result.output, kFailedOutput) << c.name;
    EXPECT_EQ(storeBytes(), "") << c.name;
    EXPECT_LT(run.seconds, kEndedByTheFetchLimit) << c.name;
    EXPECT_LT(run.peakRssKiB, (c.peakRssLimitMiB + sanitizerSlackMiB()) * 1024) << c.name;
  }
}

// `page` behind a response head, padded with an HTML comment to `pieces`
// trickle pieces of `piece` bytes, the last one about half full.
std::string responseInPieces(const std::string& page, std::size_t pieces, std::size_t piece) {
  const std::size_t size = pieces * piece - piece / 2;
  const std::size_t bare = okResponse(page + "<!---->").size();
  if (bare > size - 8) throw std::runtime_error("the page does not fit its pieces");
  return okResponse(page + "<!--" + std::string(size - bare, '-') + "-->");
}

TEST_F(FetchLimitsTest, WholeRunEndsWithinTheFetchLimitThoughEachPageComesInTime) {
  // Each page alone would come within the fetch limit, the two together not:
  // the second fetch gets only what the first left of the run's time. The
  // pages come in a few pieces, each pause far within the idle limit, so
  // that a busy machine stretches them by little: the playlist page in 0.9 s,
  // the start page in 2.4 s, 3.3 s together.
  constexpr milliseconds kPause{300};
  constexpr std::size_t kPiece = 512;
  constexpr std::size_t kFirstPieces = 4;
  constexpr std::size_t kSecondPieces = 9;
  static_assert(kPause.count() * 3 <= VANTIRO_SHORT_IDLE_MS);
  static_assert(kPause.count() * (kFirstPieces - 1) * 2 < VANTIRO_SHORT_FETCH_MS);
  static_assert(kPause.count() * (kSecondPieces - 1) < VANTIRO_SHORT_FETCH_MS);
  static_assert(kPause.count() * (kFirstPieces + kSecondPieces - 2) > VANTIRO_SHORT_FETCH_MS);
  const std::string playlist = readFile(kFixtures + "/station/core/playlist.php3");
  const std::string startPage = readFile(kFixtures + "/station/core/index.html");
  HttpTestServer station;
  station.serve("/core/playlist.php3", responseInPieces(playlist, kFirstPieces, kPiece));
  station.serve("/core/", responseInPieces(startPage, kSecondPieces, kPiece));
  station.setFault(ServerFault::kTrickle, kPause, kPiece);
  const MeasuredRun run = runMeasured(VANTIRO_SHORT_LIMITS_PROGRAM, atStation(station.host(), {}));
  std::printf("[ limits   ] two trickling pages: %.2f s\n", run.seconds);
  const std::vector<std::string> requests = station.requests();
  ASSERT_EQ(requests.size(), 2u) << "the playlist page came in time";
  EXPECT_EQ(targetOf(requests[0]), "/core/playlist.php3");
  EXPECT_EQ(targetOf(requests[1]), "/core/");
  // The start page was cut off: no title, the playlist's songs stored.
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.output, kFailedOutput + kPlaylistLines);
  EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs));
}

TEST_F(FetchLimitsTest, PagesCompleteAtTheirAnnouncedLengthNeedNoClose) {
  // Without the close the program would wait out the idle limit of 10 s twice.
  StationSimulator station({kFixtures + "/station"});
  station.setFault(ServerFault::kHoldOpen);
  const MeasuredRun run = runMeasured(VANTIRO_LOOPBACK_PROGRAM, {"station", station.host()});
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.output, "Nachtexpress mit Mara\n" + std::string(kPlaylistLines));
  EXPECT_EQ(storeBytes(), recordsOf(kPlaylistSongs));
  EXPECT_LT(run.seconds, kIdleTimeoutSeconds);
}

TEST_F(FetchLimitsTest, LookupThreadThatCannotStartFailsTheFetch) {
  // A name, unlike address text, is looked up on a thread of its own; with a
  // limit of one process for the user no thread can start.
  // The leak checker at the program's exit needs a thread of its own.
  if (builtWithAddressSanitizer()) GTEST_SKIP() << "a process limit needs a plain build";
  std::vector<std::string> prefix;
  // Linux does not hold root to the process limit, so the run has to change to another user first.
  if (::geteuid() == 0) {
    if (!canRunAsNobody()) GTEST_SKIP() << "root has no process limit; needs setpriv";
    prefix = kAsNobody;
    // The other user must be able to write the store in this directory.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  }
  StationSimulator station({kFixtures + "/station"});
  // `localhost` in place of the address forces a lookup.
  const std::vector<std::string> arguments = {"station",
                                              "localhost:" + std::to_string(station.port())};
  const std::string program = installProgramCopy(VANTIRO_LOOPBACK_PROGRAM, dir.path());
  ProcessOptions options;
  options.timeoutSeconds = 20;
  options.prefix = prefix;
  // A run without the limit proves that the name resolves here; otherwise the limited run could
  // fail for another reason. It also leaves the songs in the store.
  const ProcessResult resolved = runProcess(program, arguments, options);
  if (resolved.output.find("Nachtexpress mit Mara\n") != 0) {
    GTEST_SKIP() << "localhost does not resolve to 127.0.0.1 here";
  }
  // Added after the change of user, so the limit is set on the process that then becomes the
  // program. That process already uses up the limit of one.
  options.prefix.insert(options.prefix.end(), {"prlimit", "--nproc=1"});
  const ProcessResult limited = runProcess(program, arguments, options);
  EXPECT_FALSE(limited.timedOut);
  // An exception from std::thread that nobody caught would end the process by SIGABRT.
  EXPECT_EQ(limited.signal, 0);
  EXPECT_EQ(limited.exitCode, 0);
  // No page can be fetched without the lookup, so these songs come from the store that the first
  // run left.
  EXPECT_EQ(limited.output, kFailedOutput + kPlaylistLines);
}

TEST_F(FetchLimitsTest, AnnouncedLengthFarBeyondTheBodyNeverFailsTheFetch) {
  // An address-space limit keeps the sanitizer from starting.
  if (builtWithAddressSanitizer()) GTEST_SKIP() << "an address-space limit needs a plain build";
  const std::string playlist = readFile(kFixtures + "/station/core/playlist.php3");
  const std::string startPage = readFile(kFixtures + "/station/core/index.html");
  // The first length fits 32 bits but is far above the address space allowed below, the second is
  // the largest 64-bit value, and the third overflows 64 bits.
  const char* lengths[] = {"999999999", "18446744073709551615", "99999999999999999999999999"};
  for (const char* length : lengths) {
    HttpTestServer station;
    station.serve("/core/playlist.php3", "HTTP/1.0 200 OK\r\nContent-Length: " +
                                             std::string(length) + "\r\n\r\n" + playlist);
    station.serve("/core/", okResponse(startPage));
    ::unlink(dir.file(kStoreFileName).c_str());
    // With 60,000,000 bytes of address space, setting aside the announced 999,999,999 bytes at
    // once would fail.
    const MeasuredRun run = runMeasured(VANTIRO_LOOPBACK_PROGRAM, atStation(station.host(), {}),
                                        {"prlimit", "--as=" + std::to_string(60 * 1000 * 1000)});
    EXPECT_EQ(run.result.exitCode, 0) << length;
    EXPECT_EQ(run.result.output, "Nachtexpress mit Mara\n" + std::string(kPlaylistLines)) << length;
    EXPECT_TRUE(storeBytes() == recordsOf(kPlaylistSongs)) << length;
  }
}

TEST_F(FetchLimitsTest, LiveMixPageOfEmptyCellsAddsNothingBeyondTheSongBudget) {
  // The price of a song whose three texts are empty. The division rounds down, so this many songs
  // fit and one more does not.
  const std::size_t fitting = kMaxLiveMixSongBytes / storedSongBytes(0, 0, 0);
  const std::string heading = "<TR><TD CLASS=CELL COLSPAN=4>Live-Mix</TD>";
  // Each song takes four cells of 7 bytes: 3 songs give 4 * 3 * 7 = 84 bytes, which is 12 cells.
  const auto emptySongs = [&](std::size_t count) {
    return heading + "artist" + repeated("%></TD>", 4 * count * 7);
  };
  // The store keeps no more than kMaxSavedEntries songs, so of the many empty ones just this many
  // remain.
  const std::vector<PlaylistEntry> lastHundred(kMaxSavedEntries);
  // Going over the budget by one song drops the whole mix: the store then holds the playlist
  // page's songs alone, with no empty song among them.
  const struct {
    const char* name;
    std::string mixPage;
    std::string output;
    std::string store;
    long peakRssLimitMiB;
  } cases[] = {
      {"as many empty songs as the budget holds", emptySongs(fitting), "Live-Mix\n",
       recordsOf(lastHundred), 64},
      {"one empty song more", emptySongs(fitting + 1), "Vantiro Radio <program exception>\n",
       recordsOf(kPlaylistSongs), 64},
      {"64 MiB of empty cells", heading + "artist" + repeated("%></TD>", 64 * kMiB),
       "Vantiro Radio <program exception>\n", recordsOf(kPlaylistSongs), 64 + 64},
  };
  for (const auto& c : cases) {
    HttpTestServer station;
    station.serve("/core/playlist.php3",
                  okResponse(pageLinkingTo("/livemix/core/playlist.php3", station.host())));
    station.serve(kMixTarget, okResponse(c.mixPage));
    ::unlink(dir.file(kStoreFileName).c_str());
    // `showitems 0` leaves only the title line in the output, so the songs are checked through the
    // store.
    const MeasuredRun run =
        runMeasured(VANTIRO_LOOPBACK_PROGRAM, {"station", station.host(), "showitems", "0"});
    std::printf("[ limits   ] %s: %.2f s, peak RSS %ld KiB\n", c.name, run.seconds, run.peakRssKiB);
    EXPECT_EQ(run.result.exitCode, 0) << c.name;
    EXPECT_EQ(run.result.output, c.output) << c.name;
    // Compared outside EXPECT_EQ, which would print both stores on a failure; the size is enough
    // here.
    EXPECT_TRUE(storeBytes() == c.store) << c.name << ": " << storeBytes().size() << " bytes";
    EXPECT_LT(run.peakRssKiB, (c.peakRssLimitMiB + sanitizerSlackMiB()) * 1024) << c.name;
  }
}

TEST_F(FetchLimitsTest, NameLookupThatIsNeverAnsweredEndsWithinTheConnectLimit) {
  // The program's own limits: only a lookup held to the connect limit of
  // 10 s ends the run far before the fetch and run limits of 30 s, with room
  // for a busy machine on either side.
  static_assert(kRunFetchTimeout >= 3 * kConnectTimeout);
  const SilentMixStation silent("127.83.0.53", scratch.path());
  if (silent.prefix.empty()) GTEST_SKIP() << silent.whyNot;
  const MeasuredRun run =
      runMeasured(VANTIRO_LOOPBACK_PROGRAM, atStation(silent.station.host(), {}), silent.prefix);
  const int queries = silent.nameServer.queries();
  std::printf("[ limits   ] silent name server: %.2f s, %d queries\n", run.seconds, queries);
  EXPECT_GT(queries, 0) << "the lookup did not reach the silent server";
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.output, kFailedOutput + std::string(kPlaylistLines));
  EXPECT_TRUE(storeBytes() == recordsOf(kPlaylistSongs));
  EXPECT_GE(run.seconds, kConnectTimeoutSeconds - 0.1);
  EXPECT_LT(run.seconds, (kConnectTimeoutSeconds + kRunFetchTimeoutSeconds) / 2);
}

}  // namespace
