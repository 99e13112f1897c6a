#include "platform/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/stop_signals.h"

std::chrono::system_clock::time_point (*wallClockCall)() = std::chrono::system_clock::now;

std::chrono::system_clock::time_point wallClockNow() { return wallClockCall(); }

std::int64_t wallClockSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(wallClockNow().time_since_epoch())
      .count();
}

SteadyClock::time_point steadyNow() { return SteadyClock::now(); }

bool sleepUntil(SteadyClock::time_point deadline) {
  for (;;) {
    if (stopSignal() != 0) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steadyNow()).count();
    if (left <= 0) return true;
    // Waits longer than poll can take are made of several.
    const int timeout =
        static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
    pollfd stop = {stopDescriptor(), POLLIN, 0};
    if (::poll(&stop, 1, timeout) > 0) return false;
  }
}
