/*
 * Gives the time and the waits from the system's clocks unless a ScopedClock has put another clock
 * in place. The readers and sleepUntil load one shared atomic pointer and call through it when it
 * is not null. Each guard remembers the pointer it found, so nested guards must end in reverse
 * order.
 */
#include "platform/clock.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "platform/stop_signals.h"

namespace {

bool systemSleepUntil(SteadyClock::time_point deadline) {
  for (;;) {
    if (stopSignal() != 0) return false;
    // Rounded up to whole milliseconds: rounded down, 0.4 ms left would count as 0 and the wait
    // would end before its deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) return true;
    // Waits longer than poll can take are made of several.
    const int timeout =
        static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
    pollfd stop = {stopDescriptor(), POLLIN, 0};
    // A timeout (0) or an interrupting signal (-1) goes round again, with the time left worked out
    // anew.
    if (::poll(&stop, 1, timeout) > 0) return false;
  }
}

// The clock a test put in place; null for the system's. Only ScopedClock
// sets it.
std::atomic<const Clock*> testClock{nullptr};

}  // namespace

Clock systemClock() {
  return {[] { return SteadyClock::now(); }, [] { return WallClock::now(); }, systemSleepUntil};
}

SteadyClock::time_point steadyNow() {
  const Clock* const clock = testClock.load();
  return clock == nullptr ? SteadyClock::now() : clock->now();
}

WallClock::time_point wallClockNow() {
  const Clock* const clock = testClock.load();
  return clock == nullptr ? WallClock::now() : clock->wallNow();
}

std::int64_t wallClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(wallClockNow().time_since_epoch())
      .count();
}

bool sleepUntil(SteadyClock::time_point deadline) {
  const Clock* const clock = testClock.load();
  return clock == nullptr ? systemSleepUntil(deadline) : clock->sleepUntil(deadline);
}

ScopedClock::ScopedClock(Clock clock) : clock_(std::move(clock)), previous_(testClock.load()) {
  testClock.store(&clock_);
}

ScopedClock::~ScopedClock() { testClock.store(previous_); }
