#pragma once
// Helpers that the fault runs of the built program share: how the tests were
// built, large hostile inputs, and what a run left beside the program.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/http_test_server.h"
#include "tests/support/run_process.h"

// True in the AddressSanitizer build, whose own memory and refusal of an
// address-space limit some measurements must allow for.
bool builtWithAddressSanitizer();

// Whether setpriv can run a program as nobody: only root may switch users.
bool canRunAsNobody();
// The prefix that runs a program as nobody, with no groups.
extern const std::vector<std::string> kAsNobody;

// Makes `directory` a state directory the program trusts for a run as
// `user`: that user's own, with mode 0700 (given to the user by root).
void makeStateDirectoryOf(const std::string& directory, uid_t user);

// `unit` again and again until the text holds at least `totalBytes` bytes.
std::string repeated(const std::string& unit, std::size_t totalBytes);

// `names` without the history's files, which a run keeps beside the store.
std::vector<std::string> withoutHistoryFiles(const std::vector<std::string>& names);

// The names in `directory` other than `programName`, the store file, its
// lock file and the history's files: the files a run must not leave behind.
std::vector<std::string> strayFiles(const std::string& directory, const std::string& programName);

// The records that this user's runs left pending beside the store in
// `directory`, oldest first as a save would merge them.
std::string pendingRecordsIn(const std::string& directory);

// A run of the program with its wall time and, where GNU time is installed,
// its own peak resident set (-1 where it is not).
struct MeasuredRun {
  ProcessResult result;
  double seconds = 0;
  long peakRssKiB = -1;
};

// Runs `program` as runProcess does, under GNU time, which writes its report
// to `reportPath`. GNU time reports the program's own peak: the rusage of a
// direct child would also count the test process's memory, which the child
// shares between fork and exec.
MeasuredRun runMeasured(const std::string& program, const std::vector<std::string>& arguments,
                        ProcessOptions options, const std::string& reportPath);

// A UDP socket on a loopback address that takes name queries and never answers.
class SilentNameServer {
 public:
  explicit SilentNameServer(const char* address);
  ~SilentNameServer();
  SilentNameServer(const SilentNameServer&) = delete;
  SilentNameServer& operator=(const SilentNameServer&) = delete;

  const std::string& address() const { return address_; }
  bool bound() const { return bound_; }
  // Queries received and left unanswered so far.
  int queries() const;

 private:
  std::string address_;
  int socket_;
  bool bound_ = false;
};

// The prefix that runs a program in a private mount namespace whose resolver
// asks `nameServer` alone, through a resolver configuration and a name service
// switch written into `scratchDirectory` and bind-mounted over the system's,
// so that no other process sees them. Empty, with the reason in `whyNot`,
// where that cannot be done: not root, a name service cache daemon that would
// answer from the machine's own configuration, the server not bound, or no
// private mount namespace.
std::vector<std::string> silentResolverPrefix(const SilentNameServer& nameServer,
                                              const std::string& scratchDirectory,
                                              std::string& whyNot);

// The fixture page `fixture` (its path under tests/fixtures, such as
// "/livemix/core/playlist.php3") with every station host placeholder
// resolved to `host`.
std::string pageLinkingTo(const std::string& fixture, const std::string& host);

// The name the live mix of a SilentMixStation lies on.
constexpr const char* kSilentMixHost = "silent-resolver.vantiro.test";

// A station on a port the kernel picks whose playlist page (the live-mix
// fixture) links to a mix on kSilentMixHost, a name that the silent name
// server on `nameServerAddress` is asked for and never answers; `prefix` runs
// a program with that server as its only resolver (empty, with the reason in
// `whyNot`, where this machine cannot).
struct SilentMixStation {
  SilentMixStation(const char* nameServerAddress, const std::string& scratchDirectory);

  SilentNameServer nameServer;
  HttpTestServer station;
  std::string whyNot;
  std::vector<std::string> prefix;
};
