#pragma once

#include <cstdint>

#include "platform/time_zone.h"

// The instant at which the clocks of UTC show the given date and time.
inline std::int64_t utcInstant(int year, int month, int day, int hour, int minute, int second = 0) {
  return utcSecondsOf({year, month, day, hour, minute, second});
}
