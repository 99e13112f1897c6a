#pragma once
// Time for the long-lived run: one seam, so that its schedule can be tested
// without waiting.

#include <chrono>

using SteadyClock = std::chrono::steady_clock;

// The monotonic clock's time now.
SteadyClock::time_point steadyNow();

// Waits until `deadline` on the monotonic clock, through other signals. False
// when a stop was requested (platform/stop_signals.h), before or during the wait.
bool sleepUntil(SteadyClock::time_point deadline);
