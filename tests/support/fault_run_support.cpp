/*
 * Prepares, wraps and inspects child runs of the program under test. Wrapping is done with command
 * prefixes: a prefix that switches user, times the run or mounts a private resolver goes into the
 * process options and ends by starting the program itself. The silent name server must be bound
 * before its prefix is built, and an empty prefix means the run cannot be done here. After a run,
 * other helpers read what was left in the directory.
 */
#include "tests/support/fault_run_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "history/history_recording.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/side_file.h"
#include "store/pending_songs.h"
#include "store/playlist_store.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

// GCC defines a macro, while Clang answers through __has_feature. That test is nested because a
// compiler without __has_feature could not parse it in the same condition.
bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

bool canRunAsNobody() {
  if (::geteuid() != 0) return false;
  // Asking for the version only shows that setpriv is installed and starts; the root check above
  // covers the right to switch.
  ProcessOptions quick;
  quick.timeoutSeconds = 10;
  return runProcess("setpriv", {"--version"}, quick).exitCode == 0;
}

const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};

// ASSERT_EQ returns from this function only, so a caller goes on after a failure unless it checks
// for one itself.
void makeStateDirectoryOf(const std::string& directory, uid_t user) {
  if (user != ::geteuid()) {
    ASSERT_EQ(::chown(directory.c_str(), user, user), 0) << directory;
  }
  ASSERT_EQ(::chmod(directory.c_str(), 0700), 0) << directory;
}

// Appends whole units, so the text can overshoot: "abc" with 7 bytes asked gives 9. The extra
// reserve covers that last unit. `unit` must not be empty, or the text would not grow.
std::string repeated(const std::string& unit, std::size_t totalBytes) {
  std::string text;
  text.reserve(totalBytes + unit.size());
  while (text.size() < totalBytes) text += unit;
  return text;
}

std::vector<std::string> withoutHistoryFiles(const std::vector<std::string>& names) {
  std::vector<std::string> others;
  for (const std::string& name : names) {
    // The database, SQLite's journal files and the pending songs beside it.
    if (name.rfind(kHistoryFileName, 0) != 0) {
      // Only names that do not begin with the history file's name get here, which keeps suffixed
      // side files out as well.
      others.push_back(name);
    }
  }
  return others;
}

std::vector<std::string> strayFiles(const std::string& directory, const std::string& programName) {
  std::vector<std::string> stray;
  for (const std::string& name : withoutHistoryFiles(listDirectory(directory))) {
    // The store's lock file stays: every writer of the store locks it.
    if (name != programName && name != kStoreFileName &&
        name != std::string(kStoreFileName) + kLockFileSuffix) {
      stray.push_back(name);
    }
  }
  return stray;
}

std::string pendingRecordsIn(const std::string& directory) {
  std::size_t end = 0;
  std::vector<PendingBatch> batches = readBatches(
      readFile(directory + "/" + userSideFileName(kStoreFileName, kPendingSuffix)), end);
  sortOldestFirst(batches);
  std::string records;
  for (const PendingBatch& batch : batches) records += batch.records;
  return records;
}

MeasuredRun runMeasured(const std::string& program, const std::vector<std::string>& arguments,
                        ProcessOptions options, const std::string& reportPath) {
  static const std::string kTimeProgram = "/usr/bin/time";
  if (::access(kTimeProgram.c_str(), X_OK) == 0) {
    const std::vector<std::string> timed = {kTimeProgram, "-f", "%M", "-o", reportPath};
    // The timing command goes before any prefix already set, so it wraps the user switch or the
    // mounts too.
    options.prefix.insert(options.prefix.begin(), timed.begin(), timed.end());
  }
  ::unlink(reportPath.c_str());
  // The old report is gone by now, so a figure from an earlier run cannot pass for this one's.
  MeasuredRun run;
  const auto start = steadyNow();
  run.result = runProcess(program, arguments, options);
  run.seconds = std::chrono::duration<double>(steadyNow() - start).count();
  // The figure is the report's last line; a line about the exit status may precede it.
  std::istringstream lines(readFile(reportPath));
  for (std::string line; std::getline(lines, line);) {
    // Each non-empty line overwrites the last: an exit status message parses as 0, then a final
    // "5120" leaves 5120.
    if (!line.empty()) run.peakRssKiB = std::strtol(line.c_str(), nullptr, 10);
  }
  return run;
}

SilentNameServer::SilentNameServer(const char* address)
    : address_(address), socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  // A nameserver line in the resolver configuration carries no port, so the socket has to take the
  // standard one.
  local.sin_port = htons(53);
  ::inet_pton(AF_INET, address, &local.sin_addr);
  bound_ = ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
}

SilentNameServer::~SilentNameServer() { ::close(socket_); }

// Counting takes each datagram off the socket, so a later call counts only those that came since.
// Longer datagrams are cut to the buffer but still count once.
int SilentNameServer::queries() const {
  int count = 0;
  char datagram[512];
  while (::recv(socket_, datagram, sizeof datagram, MSG_DONTWAIT) >= 0) ++count;
  return count;
}

std::vector<std::string> silentResolverPrefix(const SilentNameServer& nameServer,
                                              const std::string& scratchDirectory,
                                              std::string& whyNot) {
  if (::geteuid() != 0) {
    whyNot = "a private mount namespace needs root";
    return {};
  }
  if (fileExists("/var/run/nscd/socket") || fileExists("/run/nscd/socket")) {
    whyNot = "a name service cache daemon runs here";
    return {};
  }
  if (!nameServer.bound()) {
    whyNot = "cannot listen on " + nameServer.address() + ":53";
    return {};
  }
  const std::string resolverConfig = scratchDirectory + "/resolv.conf";
  // With a single server, one unanswered query can last 5 attempts of 30 seconds, 150 in all, so a
  // program's own shorter limit shows first.
  writeFile(resolverConfig,
            "nameserver " + nameServer.address() + "\noptions timeout:30 attempts:5\n");
  const std::string switchConfig = scratchDirectory + "/nsswitch.conf";
  // With dns alone, the hosts file is not consulted.
  writeFile(switchConfig, "hosts: dns\n");
  // Without both mounts the program does not run at all.
  const std::string mountThenRun =
      "mount --bind \"$0\" /etc/resolv.conf && mount --bind \"$1\" /etc/nsswitch.conf && shift &&"
      " exec \"$@\"";
  // The shell takes the resolver file as $0 and the switch file as $1. The shift drops $1, which
  // leaves the program and its arguments in "$@", and exec puts the program in the shell's place.
  // Private propagation keeps the mounts out of the parent namespace.
  std::vector<std::string> prefix = {"unshare", "--mount",    "--propagation", "private",   "sh",
                                     "-c",      mountThenRun, resolverConfig,  switchConfig};
  ProcessOptions probe;
  probe.timeoutSeconds = 10;
  probe.prefix = prefix;
  // The trial run performs both mounts, so a refused mount is found here and not in the middle of
  // a test.
  if (runProcess("true", {}, probe).exitCode != 0) {
    whyNot = "no private mount namespace";
    return {};
  }
  return prefix;
}

std::string pageLinkingTo(const std::string& fixture, const std::string& host) {
  return replaceAll(readFile(VANTIRO_FIXTURE_DIR + fixture), kStationHostPlaceholder, host);
}

SilentMixStation::SilentMixStation(const char* nameServerAddress,
                                   const std::string& scratchDirectory)
    : nameServer(nameServerAddress) {
  prefix = silentResolverPrefix(nameServer, scratchDirectory, whyNot);
  // The page is served even when `prefix` is empty; a test must check that first, or the program
  // would ask the machine's own resolver.
  station.serve("/core/playlist.php3",
                okResponse(pageLinkingTo("/livemix/core/playlist.php3", kSilentMixHost)));
}
