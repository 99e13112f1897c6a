#include "app/follow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

constexpr FollowTiming kShortTiming = {milliseconds(200), milliseconds(1600)};

TEST(FollowWait, DoublesAfterFailuresUpToTheLongestAndVariesByATenth) {
  struct Case {
    const char* name;
    FollowTiming timing;
    unsigned failedPolls;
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
const PollView kShow = {kFirstSong, "Morning Show", ScrapeOutcome::ok};
const PollView kNextSong = {kSecondSong, "Morning Show", ScrapeOutcome::ok};
const PollView kNextShow = {kFirstSong, "Noon Show", ScrapeOutcome::ok};
const PollView kFailed = {kFirstSong, "Vantiro Radio <Connection Failed>",
                          ScrapeOutcome::connectionFailed};
const PollView kOtherFailure = {kFirstSong, "Vantiro Radio <Connection Failed>",
                                ScrapeOutcome::programException};
const PollView kEmpty = {std::nullopt, "Morning Show", ScrapeOutcome::ok};

// What followStation did with a script of polls on a clock of its own: each
// poll takes `pollTime`, each sleep jumps the clock to its end, and the
// script's end stops the process.
struct Schedule {
  std::vector<std::string> printed;  // the titles of the printed blocks
  std::vector<milliseconds> starts;  // when each poll began
  FollowEnd end;
};

Schedule follow(const std::vector<PollView>& views, milliseconds pollTime,
                std::size_t stopDuringPoll = SIZE_MAX, std::size_t outputGoneAt = SIZE_MAX) {
  Schedule schedule;
  const SteadyClock::time_point origin;
  SteadyClock::time_point now = origin;
  std::size_t polls = 0;
  const auto poll = [&] {
    schedule.starts.push_back(std::chrono::duration_cast<milliseconds>(now - origin));
    now += pollTime;
    const PollView& view = views[polls++];
    return PollResult{view, view.title + "\n"};
  };
  const auto deliver = [&](const std::optional<std::string>& block) {
    if (block) schedule.printed.push_back(block->substr(0, block->size() - 1));
    return polls != outputGoneAt + 1;
  };
  const auto stopRequested = [&] { return polls == stopDuringPoll + 1; };
  Clock clock = systemClock();
  clock.now = [&] { return now; };
  clock.sleepUntil = [&](SteadyClock::time_point deadline) {
    now = std::max(now, deadline);
    return polls < views.size();
  };
  const ScopedClock testClock(clock);
  schedule.end = followStation(poll, deliver, stopRequested, kShortTiming, [] { return 0.5; });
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
    const Schedule schedule = follow(c.views, milliseconds(0));
    EXPECT_EQ(schedule.printed, c.printed) << c.name;
    EXPECT_EQ(schedule.end, FollowEnd::stopped) << c.name;
  }
}

TEST(FollowStation, BacksOffAfterFailuresAndCountsThePollInTheWait) {
  const Schedule schedule =
      follow({kShow, kFailed, kFailed, kFailed, kFailed, kShow, kShow}, milliseconds(50));
  const std::vector<milliseconds> starts = {
      milliseconds(0),    milliseconds(200),  milliseconds(600), milliseconds(1400),
      milliseconds(3000), milliseconds(4600), milliseconds(4800)};
  EXPECT_EQ(schedule.starts, starts);
}

TEST(FollowStation, AStopDuringAPollPrintsNothingMore) {
  const Schedule schedule = follow({kShow, kNextSong, kNextShow}, milliseconds(10), 1);
  EXPECT_EQ(schedule.printed, std::vector<std::string>{"Morning Show"});
  EXPECT_EQ(schedule.end, FollowEnd::stopped);
  EXPECT_EQ(schedule.starts.size(), 2u);
}

TEST(FollowStation, EndsWhenTheOutputIsGoneAlsoWithoutAChange) {
  const Schedule schedule = follow({kShow, kShow, kShow, kShow}, milliseconds(10), SIZE_MAX, 1);
  EXPECT_EQ(schedule.end, FollowEnd::outputGone);
  EXPECT_EQ(schedule.starts.size(), 2u);
}

}  // namespace
