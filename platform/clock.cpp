#include "platform/clock.h"

std::chrono::system_clock::time_point (*wallClockCall)() = std::chrono::system_clock::now;

std::chrono::system_clock::time_point wallClockNow() { return wallClockCall(); }
