#pragma once
// Time, read through one seam: every read of the clocks and every sleep of
// the program goes through the functions below, so that tests can fix the
// wall clock and run waits (the long-lived run's schedule, the lock and
// busy waits) without waiting.

#include <chrono>
#include <cstdint>
#include <functional>

using SteadyClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

// The three things a clock does.
struct Clock {
  // The monotonic clock's time now.
  std::function<SteadyClock::time_point()> now;
  // The wall clock's time now.
  std::function<WallClock::time_point()> wallNow;
  // Waits until the time point on the monotonic clock; false when a stop was
  // requested (platform/stop_signals.h), before or during the wait.
  std::function<bool(SteadyClock::time_point)> sleepUntil;
};

// The system's clocks, with a sleep that a stop request ends at once.
Clock systemClock();

// The monotonic clock's time now.
SteadyClock::time_point steadyNow();

// The wall clock's time now.
WallClock::time_point wallClockNow();

// wallClockNow() in whole seconds since the epoch (UTC).
std::int64_t wallClockSeconds();

// Waits until `deadline` on the monotonic clock, through other signals. False
// when a stop was requested, before or during the wait.
bool sleepUntil(SteadyClock::time_point deadline);

// For tests only: while it lives, the functions above go to `clock` instead
// of the system's clocks. Guards nest; each puts back the one before it.
class ScopedClock {
 public:
  explicit ScopedClock(Clock clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock clock_;
  const Clock* previous_;
};
