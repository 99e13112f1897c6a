// `follow` for days, in seconds: the polls of the program's follow loop, each
// a whole run's work against the benchmark's station, with the loop's real
// sleep between them. After the tenth and after the last poll, and 50 ms for
// the poll's lookup thread to end, it notes the process's resident memory,
// open descriptors, threads and CPU time, and
// prints them as one line of JSON to standard error once the last poll is
// done. Blocks go to standard output as the program prints them.
//
// Usage: follow_bench --station HOST:PORT --polls N --interval-ms MS --store DIR
#include <dirent.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "app/follow.h"
#include "app/run_notices.h"
#include "output/output_forms.h"
#include "output/output_settings.h"
#include "platform/stop_signals.h"

namespace {

constexpr std::chrono::milliseconds kSettleTime{50};

struct Snapshot {
  long rssKiB = 0;
  long descriptors = 0;
  long threads = 0;
  double cpuSeconds = 0;
};

long statusField(const char* name) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(name) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

long openDescriptors() {
  DIR* directory = ::opendir("/proc/self/fd");
  if (directory == nullptr) return -1;
  long count = 0;
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(directory);
  return count - 1;  // the listing's own descriptor
}

Snapshot snapshot() {
  rusage usage = {};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return {statusField("VmRSS"), openDescriptors(), statusField("Threads"),
          seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// A snapshot once the poll's lookup thread, which has reported but may not
// have exited yet on a busy machine, has had time to end.
Snapshot settledSnapshot() {
  const Clock real = systemClock();
  real.sleepUntil(real.now() + kSettleTime);
  return snapshot();
}

}  // namespace

int main(int argc, char** argv) {
  std::string station;
  std::string store;
  long polls = 0;
  long intervalMs = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--station") station = argv[i + 1];
    if (option == "--store") store = argv[i + 1];
    if (option == "--polls") polls = std::atol(argv[i + 1]);
    if (option == "--interval-ms") intervalMs = std::atol(argv[i + 1]);
  }
  if (station.empty() || store.empty() || polls < 11 || intervalMs < 1) {
    std::fprintf(stderr,
                 "usage: follow_bench --station HOST:PORT --polls N (>10) "
                 "--interval-ms MS --store DIR\n");
    return 2;
  }
  RunSettings settings;
  settings.stationHost = station;
  catchStopSignals();
  const FollowTiming timing = {std::chrono::milliseconds(intervalMs),
                               std::chrono::milliseconds(intervalMs * 8)};
  long done = 0;
  Snapshot tenth;
  Snapshot last;
  unsigned failed = 0;
  // Each sleep between polls counts a poll, and takes the snapshots.
  Clock clock = systemClock();
  clock.sleepUntil = [&](SteadyClock::time_point deadline) {
    ++done;
    if (done == 10) tenth = settledSnapshot();
    if (done == polls) {
      last = settledSnapshot();
      return false;
    }
    return systemClock().sleepUntil(deadline);
  };
  const ScopedClock countingClock(clock);
  // Standard output takes every block at once; the waits go through the
  // clock seam, whose sleeps count the polls.
  const FollowOutput output = {[](std::string_view bytes) -> std::optional<std::size_t> {
                                 std::cout << bytes << std::flush;
                                 if (!std::cout) return std::nullopt;
                                 return bytes.size();
                               },
                               [](SteadyClock::time_point deadline, bool) {
                                 return sleepUntil(deadline) ? FollowWake::deadline
                                                             : FollowWake::stop;
                               }};
  const StoreLocation location{store};
  const OutputFormat& format = outputFormat(chooseOutputForm(settings.output));
  // Standard error carries the figures alone.
  std::ofstream discarded("/dev/null");
  RunNotices notices(discarded);
  followStation(
      [&] {
        PollResult result = pollStation(settings, location, format, notices);
        if (result.view.outcome != ScrapeOutcome::ok) ++failed;
        return result;
      },
      output, [] { return stopSignal() != 0; }, timing, [] { return 0.5; });
  if (done != polls) return 1;
  std::fprintf(stderr,
               "{\"polls\": %ld, \"failed\": %u, \"rss_kib\": [%ld, %ld], \"fds\": [%ld, %ld], "
               "\"threads\": [%ld, %ld], \"cpu_s\": [%.6f, %.6f]}\n",
               polls, failed, tenth.rssKiB, last.rssKiB, tenth.descriptors, last.descriptors,
               tenth.threads, last.threads, tenth.cpuSeconds, last.cpuSeconds);
  return 0;
}
