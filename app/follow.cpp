#include "app/follow.h"

#include <algorithm>
#include <iostream>
#include <random>
#include <sstream>
#include <string_view>
#include <utility>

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

namespace {

// The blocks on their way to the output: the one being written, finished
// once begun, and the newest one behind it.
class BlockQueue {
 public:
  // Takes a poll's block when its view differs from that of the last block
  // begun; a block waiting behind is dropped either way.
  void offer(PollResult&& result) {
    if (result.block.empty()) return;
    if (begun_ && *begun_ == result.view) {
      waiting_.reset();
    } else {
      waiting_ = std::move(result);
    }
  }

  // Writes what the output takes now; false when it failed. A block begins
  // with its first byte written: until then a newer one may take its place.
  bool write(const FollowOutput& output) {
    for (;;) {
      const bool begun = written_ < writing_.size();
      if (!begun && !waiting_) return true;
      const std::string_view rest =
          begun ? std::string_view(writing_).substr(written_) : std::string_view(waiting_->block);
      const std::optional<std::size_t> piece = output.writeNow(rest);
      if (!piece) return false;
      if (*piece == 0) return true;
      if (!begun) {
        writing_ = std::move(waiting_->block);
        written_ = 0;
        begun_ = std::move(waiting_->view);
        waiting_.reset();
      }
      written_ += *piece;
    }
  }

  bool holdsBytes() const { return written_ < writing_.size() || waiting_.has_value(); }

 private:
  std::optional<PollView> begun_;
  std::string writing_;
  std::size_t written_ = 0;
  std::optional<PollResult> waiting_;
};

}  // namespace

FollowEnd followStation(const std::function<PollResult()>& poll, const FollowOutput& output,
                        const std::function<bool()>& stopRequested, const FollowTiming& timing,
                        const std::function<double()>& random) {
  BlockQueue blocks;
  unsigned failedPolls = 0;
  for (;;) {
    const SteadyClock::time_point start = steadyNow();
    PollResult result = poll();
    // A poll cut short by a stop request shows nothing worth printing.
    if (stopRequested()) return FollowEnd::stopped;
    failedPolls = result.view.outcome == ScrapeOutcome::ok ? 0 : failedPolls + 1;
    blocks.offer(std::move(result));
    const SteadyClock::time_point next = start + followWait(timing, failedPolls, random());
    for (;;) {
      if (!blocks.write(output)) return FollowEnd::outputGone;
      const FollowWake wake = output.wait(next, blocks.holdsBytes());
      if (wake == FollowWake::stop) return FollowEnd::stopped;
      if (wake == FollowWake::outputGone) return FollowEnd::outputGone;
      if (wake == FollowWake::deadline) break;
    }
  }
}

PollResult pollStation(const RunSettings& settings, const StoreLocation& location,
                       const OutputFormat& format, RunNotices& notices,
                       const FetchTimeLimits& fetchLimits) {
  const FetchBudget budget = runFetchBudget(fetchLimits);
  PlaylistStore store(location.directory, location.createDirectory, location.refusal.empty());
  std::ostringstream block;
  // A history that cannot be written keeps the songs for a later poll; the
  // process goes on either way.
  const StationRun run = runStation(store, settings, location, format, block, budget, notices);
  PollResult result;
  result.view.title = run.report.title;
  result.view.outcome = run.report.outcome;
  const StoredEntries entries = store.entries();
  if (!entries.empty()) result.view.newest = entries[entries.size() - 1];
  result.block = block.str();
  const bool printed = !settings.quiet || store.changed();
  if (printed && (result.block.empty() || result.block.back() != '\n')) result.block += '\n';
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
  const FollowOutput output = {writeStandardOutputNow,
                               [](SteadyClock::time_point deadline, bool wantRoom) {
                                 switch (waitForStandardOutput(deadline, wantRoom)) {
                                   case OutputWake::deadline:
                                     break;
                                   case OutputWake::writable:
                                     return FollowWake::room;
                                   case OutputWake::stop:
                                     return FollowWake::stop;
                                   case OutputWake::readerGone:
                                     return FollowWake::outputGone;
                                 }
                                 return FollowWake::deadline;
                               }};
  RunNotices notices(std::cerr);
  const FollowEnd end = followStation(
      [&] { return pollStation(settings, location, format, notices, fetchLimits); }, output,
      [] { return stopSignal() != 0; }, timing, [&] { return unit(generator); });
  // A stop that came while a block waited for room in the output ends it too.
  if (end == FollowEnd::stopped || stopSignal() != 0) endBySignal(stopSignal());
  if (standardOutputReaderGone()) endByBrokenPipe();
  return 1;
}
