#include "platform/clock.h"

std::chrono::system_clock::time_point (*wallClockCall)() = std::chrono::system_clock::now;

std::chrono::system_clock::time_point wallClockNow() { return wallClockCall(); }

std::int64_t wallClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(wallClockNow().time_since_epoch())
      .count();
}
