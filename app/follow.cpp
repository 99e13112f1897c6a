#include "app/follow.h"

#include <algorithm>
#include <random>
#include <sstream>

#include "app/station_run.h"
#include "http/http_client.h"
#include "platform/standard_output.h"
#include "platform/stop_signals.h"
#include "store/playlist_store.h"

bool operator==(const PollView& a, const PollView& b) {
  return a.newest == b.newest && a.title == b.title && a.outcome == b.outcome;
}

std::chrono::milliseconds followWait(const FollowTiming& timing, unsigned failedPolls,
                                     double random) {
  const std::chrono::milliseconds longest = std::max(timing.interval, timing.longestWait);
  std::chrono::milliseconds wait = timing.interval;
  for (unsigned i = 0; i < failedPolls && wait < longest; ++i) wait = std::min(wait * 2, longest);
  const double factor = 1.0 + kFollowJitter * (2.0 * random - 1.0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<double, std::milli>(static_cast<double>(wait.count()) * factor));
}

FollowEnd followStation(const std::function<PollResult()>& poll,
                        const std::function<bool(const std::optional<std::string>&)>& deliver,
                        const std::function<bool()>& stopRequested, const FollowTiming& timing,
                        const std::function<double()>& random) {
  std::optional<PollView> shown;
  unsigned failedPolls = 0;
  for (;;) {
    const SteadyClock::time_point start = steadyNow();
    const PollResult result = poll();
    // A poll cut short by a stop request shows nothing worth printing.
    if (stopRequested()) return FollowEnd::stopped;
    std::optional<std::string> block;
    if (!shown || *shown != result.view) {
      block = result.block;
      shown = result.view;
    }
    if (!deliver(block)) return FollowEnd::outputGone;
    failedPolls = result.view.outcome == ScrapeOutcome::ok ? 0 : failedPolls + 1;
    if (!sleepUntil(start + followWait(timing, failedPolls, random()))) {
      return FollowEnd::stopped;
    }
  }
}

PollResult pollStation(const RunSettings& settings, const StoreLocation& location,
                       const OutputFormat& format, const FetchTimeLimits& fetchLimits) {
  const FetchBudget budget = runFetchBudget(fetchLimits);
  PlaylistStore store(location.directory, location.createDirectory);
  std::ostringstream block;
  // A history that cannot be written keeps the songs for a later poll; the
  // process goes on either way.
  const StationRun run = runStation(store, settings, location, format, block, budget);
  PollResult result;
  result.view.title = run.report.title;
  result.view.outcome = run.report.outcome;
  const StoredEntries entries = store.entries();
  if (!entries.empty()) result.view.newest = entries[entries.size() - 1];
  result.block = block.str();
  if (result.block.empty() || result.block.back() != '\n') result.block += '\n';
  return result;
}

int runFollow(const RunSettings& settings, const StoreLocation& location,
              const OutputFormat& format, const FetchTimeLimits& fetchLimits, FollowTiming timing) {
  catchStopSignals();
  if (settings.followSeconds != 0) {
    timing.interval = std::chrono::seconds(settings.followSeconds);
  }
  std::mt19937 generator(std::random_device{}());
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto deliver = [](const std::optional<std::string>& block) {
    if (block && !writeStandardOutput(*block)) return false;
    return !standardOutputReaderGone();
  };
  const FollowEnd end =
      followStation([&] { return pollStation(settings, location, format, fetchLimits); }, deliver,
                    [] { return stopSignal() != 0; }, timing, [&] { return unit(generator); });
  // A stop that came while a block waited for room in the output ends it too.
  if (end == FollowEnd::stopped || stopSignal() != 0) endBySignal(stopSignal());
  if (standardOutputReaderGone()) endByBrokenPipe();
  return 1;
}
