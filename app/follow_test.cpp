/*
 * Checks the wait between polls and the loop that follows a station, without real time or a real
 * output. The followWait test is a table of timings; the followStation tests go through follow(),
 * which feeds a script of views to the loop through lambdas for polling, waiting and writing.
 * Those lambdas share one simulated clock, a count of polls and the room left in the output, and
 * the Schedule they fill is what the tests compare. A script needs at least one view.
 */
#include "app/follow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Three doublings land exactly on the longest wait: 200, 400, 800, 1600 ms.
constexpr FollowTiming kShortTiming = {milliseconds(200), milliseconds(1600)};

TEST(FollowWait, DoublesAfterFailuresUpToTheLongestAndVariesByATenth) {
  struct Case {
    const char* name;
    FollowTiming timing;
    // Even 4000000000 failures must give the longest wait, so the doubling may not overflow on its
    // way. With the default timing, four failures would make 60 s * 16 = 960 s, which is cut to
    // 600 s.
    unsigned failedPolls;
    // Moves the wait by up to a tenth: 0 gives 200 * 0.9 = 180 ms, 0.75 gives 200 * 1.05 = 210 ms,
    // 0.5 changes nothing. It applies after the cap, so 1600 ms can become 1440 ms.
    double random;
    milliseconds want;
  } cases[] = {
      {"the interval", kShortTiming, 0, 0.5, milliseconds(200)},
      {"the shortest variation", kShortTiming, 0, 0.0, milliseconds(180)},
      {"a longer variation", kShortTiming, 0, 0.75, milliseconds(210)},
      {"one failure doubles it", kShortTiming, 1, 0.5, milliseconds(400)},
      {"two failures", kShortTiming, 2, 0.5, milliseconds(800)},
      {"three reach the longest", kShortTiming, 3, 0.5, milliseconds(1600)},
      {"more stay there", kShortTiming, 4, 0.5, milliseconds(1600)},
      {"very many stay there", kShortTiming, 4000000000u, 0.5, milliseconds(1600)},
      {"the longest varies too", kShortTiming, 3, 0.0, milliseconds(1440)},
      {"the default interval", kFollowTiming, 0, 0.5, std::chrono::seconds(60)},
      {"the default after a failure", kFollowTiming, 1, 0.5, std::chrono::seconds(120)},
      {"the default, ten minutes at most", kFollowTiming, 4, 0.5, std::chrono::minutes(10)},
      {"an interval beyond the longest is kept",
       {std::chrono::minutes(60), std::chrono::minutes(10)},
       3,
       0.5,
       std::chrono::minutes(60)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(followWait(c.timing, c.failedPolls, c.random), c.want) << c.name;
  }
}

const PlaylistEntry kFirstSong("10:00", "Artist", "First");
const PlaylistEntry kSecondSong("10:04", "Artist", "Second");
// kNextSong differs from this view in the song alone and kNextShow in the title alone, so each
// shows that one part is enough to count as a change.
const PollView kShow = {kFirstSong, "Morning Show", ScrapeOutcome::ok};
const PollView kNextSong = {kSecondSong, "Morning Show", ScrapeOutcome::ok};
const PollView kNextShow = {kFirstSong, "Noon Show", ScrapeOutcome::ok};
const PollView kFailed = {kFirstSong, "Vantiro Radio <Connection Failed>",
                          ScrapeOutcome::connectionFailed};
// Equal to kFailed but for the outcome, so a block printed between the two can come from the
// status alone.
const PollView kOtherFailure = {kFirstSong, "Vantiro Radio <Connection Failed>",
                                ScrapeOutcome::programException};
const PollView kEmpty = {std::nullopt, "Morning Show", ScrapeOutcome::ok};
const PollView kEveningShow = {kSecondSong, "Evening Show", ScrapeOutcome::ok};

// What followStation did with a script of polls on a clock of its own: each
// poll takes `pollTime`, each wait jumps the clock to its end, and the
// script's end stops the process. During the wait after each poll the output
// takes the bytes `room` lists for it (a poll past the list: as many as come);
// the reader leaves halfway through the wait after poll `outputGoneAfter`.
struct Schedule {
  std::string output;                // every byte written
  std::vector<std::string> printed;  // the titles of the printed blocks
  std::vector<milliseconds> starts;  // when each poll began
  milliseconds ended{0};             // when followStation returned
  FollowEnd end;
};

Schedule follow(const std::vector<PollView>& views, milliseconds pollTime = milliseconds(0),
                std::size_t stopDuringPoll = SIZE_MAX, const std::vector<std::size_t>& room = {},
                std::size_t outputGoneAfter = SIZE_MAX) {
  Schedule schedule;
  const SteadyClock::time_point origin;
  SteadyClock::time_point now = origin;
  std::size_t polls = 0;
  std::size_t roomLeft = 0;
  const auto poll = [&] {
    schedule.starts.push_back(std::chrono::duration_cast<milliseconds>(now - origin));
    now += pollTime;
    // The index is not checked: the wait after the last view answers stop, and followStation must
    // not poll again after that.
    const PollView& view = views[polls++];
    roomLeft = polls <= room.size() ? room[polls - 1] : SIZE_MAX;
    return PollResult{view, view.title + "\n"};
  };
  // `stopDuringPoll` counts from 0, while `polls` already includes the running poll. The default
  // wraps to 0, which `polls` no longer equals once a poll has run.
  const auto stopRequested = [&] { return polls == stopDuringPoll + 1; };
  const auto wait = [&](SteadyClock::time_point deadline, bool wantRoom) {
    if (polls == outputGoneAfter + 1) {
      now += (deadline - now) / 2;
      return FollowWake::outputGone;
    }
    // Room wakes the loop without moving the clock, as a ready reader would. With no room left the
    // wait must run to its deadline; waking here would repeat forever, since writeNow could take
    // nothing.
    if (wantRoom && roomLeft > 0) return FollowWake::room;
    // A deadline already past must not turn the clock back.
    now = std::max(now, deadline);
    return polls < views.size() ? FollowWake::deadline : FollowWake::stop;
  };
  // Takes what fits and reports the count, 0 included, so a block can be cut anywhere.
  const auto writeNow = [&](std::string_view bytes) -> std::optional<std::size_t> {
    const std::size_t taken = std::min(bytes.size(), roomLeft);
    schedule.output.append(bytes.substr(0, taken));
    roomLeft -= taken;
    return taken;
  };
  Clock clock = systemClock();
  // The lambda refers to the local `now`, so the clock must be in place no longer than this call;
  // testClock, declared later, goes first.
  clock.now = [&] { return now; };
  const ScopedClock testClock(clock);
  // The constant 0.5 keeps the waits free of variation, so the tests can name exact times.
  schedule.end =
      followStation(poll, {writeNow, wait}, stopRequested, kShortTiming, [] { return 0.5; });
  schedule.ended = std::chrono::duration_cast<milliseconds>(now - origin);
  std::size_t at = 0;
  // Each block is one title and a newline. A block cut short has no newline and shows in `output`
  // but not in `printed`.
  for (std::size_t end; (end = schedule.output.find('\n', at)) != std::string::npos; at = end + 1) {
    schedule.printed.push_back(schedule.output.substr(at, end - at));
  }
  return schedule;
}

TEST(FollowStation, PrintsTheFirstPollAndEveryChangeOnce) {
  struct Case {
    const char* name;
    std::vector<PollView> views;
    std::vector<std::string> printed;
  } cases[] = {
      {"no change prints nothing after the first", {kShow, kShow, kShow}, {"Morning Show"}},
      {"a new song", {kShow, kNextSong, kNextSong}, {"Morning Show", "Morning Show"}},
      {"a new title", {kShow, kNextShow, kNextShow}, {"Morning Show", "Noon Show"}},
      {"a failure once, then the recovery",
       {kShow, kFailed, kFailed, kFailed, kShow},
       {"Morning Show", kFailed.title, "Morning Show"}},
      {"a status of its own", {kFailed, kOtherFailure}, {kFailed.title, kOtherFailure.title}},
      {"the first song after an empty store", {kEmpty, kShow}, {"Morning Show", "Morning Show"}},
      {"back to an earlier view",
       {kShow, kNextShow, kShow},
       {"Morning Show", "Noon Show", "Morning Show"}},
  };
  for (const Case& c : cases) {
    const Schedule schedule = follow(c.views);
    EXPECT_EQ(schedule.printed, c.printed) << c.name;
    EXPECT_EQ(schedule.end, FollowEnd::stopped) << c.name;
  }
}

// A reader that takes nothing for a while: the polls keep their times, a
// block begun is finished, and of those behind it only the newest is printed.
TEST(FollowStation, WhileTheReaderLagsOnlyTheNewestBlockWaitsAndNoneIsTorn) {
  struct Case {
    const char* name;
    std::vector<PollView> views;
    // With {5, 0, 0} the first poll gets "Morni" out and the next two nothing. From the fourth on
    // there is no limit, so the block is finished and the newest one follows. 13 is the exact
    // length of "Morning Show\n".
    std::vector<std::size_t> room;
    std::string output;
  } cases[] = {
      {"a block begun is finished, the newest follows",
       {kShow, kNextSong, kNextShow, kEveningShow, kEveningShow},
       {5, 0, 0},
       "Morning Show\nEvening Show\n"},
      {"nothing taken after a first piece", {kShow, kNextShow, kNextSong}, {5, 0, 0}, "Morni"},
      {"back to the view begun: the block behind is dropped",
       {kShow, kNextShow, kShow, kShow},
       {SIZE_MAX, 0, 0},
       "Morning Show\n"},
      {"room for exactly one block",
       {kShow, kNextShow, kNextSong},
       {13, 0},
       "Morning Show\nMorning Show\n"},
  };
  for (const Case& c : cases) {
    const Schedule schedule = follow(c.views, milliseconds(50), SIZE_MAX, c.room);
    EXPECT_EQ(schedule.output, c.output) << c.name;
    EXPECT_EQ(schedule.end, FollowEnd::stopped) << c.name;
    std::vector<milliseconds> starts;
    // Starts stay 200 ms apart although each poll takes 50 ms and the output is blocked: neither
    // may delay the next poll.
    for (std::size_t i = 0; i < c.views.size(); ++i) starts.push_back(milliseconds(200 * i));
    EXPECT_EQ(schedule.starts, starts) << c.name;
  }
}

TEST(FollowStation, BacksOffAfterFailuresAndCountsThePollInTheWait) {
  const Schedule schedule =
      follow({kShow, kFailed, kFailed, kFailed, kFailed, kShow, kShow}, milliseconds(50));
  // Each gap runs from start to start, with the 50 ms of the poll inside it. Failures stretch the
  // gaps to 400, 800, 1600 and again 1600 ms; the success at 4600 ms brings back 200 ms at once.
  const std::vector<milliseconds> starts = {
      milliseconds(0),    milliseconds(200),  milliseconds(600), milliseconds(1400),
      milliseconds(3000), milliseconds(4600), milliseconds(4800)};
  EXPECT_EQ(schedule.starts, starts);
}

TEST(FollowStation, AStopDuringAPollPrintsNothingMore) {
  // The stop comes during the second poll, which finds a new song; that change must stay unprinted
  // and the third view unpolled.
  const Schedule schedule = follow({kShow, kNextSong, kNextShow}, milliseconds(10), 1);
  EXPECT_EQ(schedule.printed, std::vector<std::string>{"Morning Show"});
  EXPECT_EQ(schedule.end, FollowEnd::stopped);
  EXPECT_EQ(schedule.starts.size(), 2u);
}

TEST(FollowStation, EndsAsTheOutputGoesDuringAWaitAlsoWithoutAChange) {
  // The views are all equal, so nothing is waiting to be written when the reader leaves; the wait
  // itself has to report it.
  const Schedule schedule = follow({kShow, kShow, kShow, kShow}, milliseconds(10), SIZE_MAX, {}, 1);
  EXPECT_EQ(schedule.end, FollowEnd::outputGone);
  EXPECT_EQ(schedule.starts.size(), 2u);
  // Halfway through the wait that began at 210 ms, not at its end at 400 ms.
  EXPECT_EQ(schedule.ended, milliseconds(305));
}

}  // namespace
