#pragma once
// A monotonic clock for tests of waits: it stands still until a sleep moves
// it to the sleep's end, so a wait of seconds takes no time.

#include <algorithm>

#include "platform/clock.h"
#include "platform/stop_signals.h"

class ManualClock {
 public:
  ManualClock() : start_(systemClock().now()), now_(start_), seam_(clock(this)) {}
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // How far the sleeps have moved the clock since it was made.
  SteadyClock::duration elapsed() const { return now_ - start_; }

 private:
  static Clock clock(ManualClock* self) {
    Clock clock = systemClock();
    clock.now = [self] { return self->now_; };
    clock.sleepUntil = [self](SteadyClock::time_point deadline) {
      if (stopSignal() != 0) return false;
      self->now_ = std::max(self->now_, deadline);
      return true;
    };
    return clock;
  }

  const SteadyClock::time_point start_;
  SteadyClock::time_point now_;
  const ScopedClock seam_;  // last: it reads the members above
};
