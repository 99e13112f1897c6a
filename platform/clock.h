#pragma once

#include <chrono>

// The wall clock, read through one seam so that tests can fix the time.
std::chrono::system_clock::time_point wallClockNow();

// What wallClockNow() calls; tests point it at a fixed clock, nothing else
// changes it.
extern std::chrono::system_clock::time_point (*wallClockCall)();
