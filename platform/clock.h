#pragma once

#include <chrono>
#include <cstdint>

// The wall clock, read through one seam so that tests can fix the time.
std::chrono::system_clock::time_point wallClockNow();

// wallClockNow() in whole seconds since the epoch (UTC).
std::int64_t wallClockSeconds();

// What wallClockNow() calls; tests point it at a fixed clock, nothing else
// changes it.
extern std::chrono::system_clock::time_point (*wallClockCall)();
