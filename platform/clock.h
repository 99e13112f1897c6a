#pragma once
// Time, read through one seam: the wall clock, so that tests can fix the
// time, and the monotonic clock with its wait, so that the long-lived run's
// schedule can be tested without waiting.

#include <chrono>
#include <cstdint>

using SteadyClock = std::chrono::steady_clock;

// The wall clock's time now.
std::chrono::system_clock::time_point wallClockNow();

// wallClockNow() in whole seconds since the epoch (UTC).
std::int64_t wallClockSeconds();

// What wallClockNow() calls; tests point it at a fixed clock, nothing else
// changes it.
extern std::chrono::system_clock::time_point (*wallClockCall)();

// The monotonic clock's time now.
SteadyClock::time_point steadyNow();

// Waits until `deadline` on the monotonic clock, through other signals. False
// when a stop was requested (platform/stop_signals.h), before or during the wait.
bool sleepUntil(SteadyClock::time_point deadline);
