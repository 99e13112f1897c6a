#pragma once
// `follow`: one process that polls the station until it is stopped and prints
// a block only when what it shows has changed. Each poll is a one-shot run's
// work; the schedule asks the clock seam for time and sleep.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/run_notices.h"
#include "app/run_settings.h"
#include "app/store_location.h"
#include "http/http_client.h"
#include "output/output_forms.h"
#include "platform/clock.h"
#include "scrape/scrape_outcome.h"
#include "store/playlist_entry.h"

// `every S`: seconds between polls, and the fewest it takes.
constexpr std::uint32_t kDefaultFollowSeconds = 60;
constexpr std::uint32_t kMinFollowSeconds = 15;
// How much each wait varies at random, either way, so that many clients do
// not poll in step.
constexpr double kFollowJitter = 0.1;

// The schedule of the polls: the wait between them, and the longest that
// failed polls draw it out to.
struct FollowTiming {
  std::chrono::milliseconds interval;
  std::chrono::milliseconds longestWait;
};
constexpr FollowTiming kFollowTiming = {std::chrono::seconds(kDefaultFollowSeconds),
                                        std::chrono::minutes(10)};

// What a block shows, as far as deciding whether to print it goes.
struct PollView {
  std::optional<PlaylistEntry> newest;  // the store's newest song, if any
  std::string title;
  ScrapeOutcome outcome = ScrapeOutcome::ok;
};
bool operator==(const PollView& a, const PollView& b);
inline bool operator!=(const PollView& a, const PollView& b) { return !(a == b); }

// One poll's view and the block it would print, ending with a line end; no
// block under `quiet` when the poll found no new song.
struct PollResult {
  PollView view;
  std::string block;
};

// The wait from the start of one poll to the start of the next: the interval,
// doubled for each of `failedPolls` failed polls in a row up to the longest
// wait (never below the interval), then varied by kFollowJitter through
// `random`, a number in [0, 1) (0.5 keeps it).
std::chrono::milliseconds followWait(const FollowTiming& timing, unsigned failedPolls,
                                     double random);

// What ended a wait of the schedule.
enum class FollowWake { deadline, room, stop, outputGone };

// The output as the schedule sees it: standard output, or a test's own.
struct FollowOutput {
  // Writes what the output takes at once of the bytes, never waiting: the
  // count written from their front, or nothing when the output failed.
  std::function<std::optional<std::size_t>(std::string_view)> writeNow;
  // Waits until the time point on the clock seam (platform/clock.h), a stop
  // request, the output's reader leaving or, when asked to, room in it.
  std::function<FollowWake(SteadyClock::time_point, bool wantRoom)> wait;
};

enum class FollowEnd { stopped, outputGone };

// Polls until `stopRequested` says so after a poll, or a wait of `output`
// ends by a stop. `random` gives the number in [0, 1) that varies each wait,
// new on each call. The block of the first poll, and of every poll whose view
// differs from that of the last block begun, is printed. The polls keep their
// schedule whatever the output takes: a block is written while the schedule
// waits, as the output has room, and is always finished once begun, so no
// line is torn; of the blocks behind it only the newest waits, the older
// ones are dropped. Ends as soon as the output is gone or fails, during a
// wait too.
FollowEnd followStation(const std::function<PollResult()>& poll, const FollowOutput& output,
                        const std::function<bool()>& stopRequested, const FollowTiming& timing,
                        const std::function<double()>& random);

// One poll, a run of its own (runStation): a fresh store loaded from
// `location`, the station's pages scraped into it within the time of a run,
// the block rendered in `format`, the store saved and the songs recorded as a
// run does it, its failures told through the process's `notices`.
PollResult pollStation(const RunSettings& settings, const StoreLocation& location,
                       const OutputFormat& format, RunNotices& notices,
                       const FetchTimeLimits& fetchLimits = kFetchTimeLimits);

// The `follow` path: polls with the store at `location` on the schedule of
// the settings, printing in `format`, until SIGINT, SIGTERM or SIGHUP, then
// ends by that signal after the store is saved. A pipe or socket on standard
// output whose reader has gone ends it by SIGPIPE, also while it waits for
// the next poll; any other output that cannot be written returns 1.
int runFollow(const RunSettings& settings, const StoreLocation& location,
              const OutputFormat& format, const FetchTimeLimits& fetchLimits, FollowTiming timing);
