/*
 * Rounds the wall clock down to a whole minute and formats an instant as a weekday and time, both
 * taken from its local date.
 */
#include "tests/support/station_times.h"

#include <chrono>
#include <cstdio>

#include "platform/clock.h"
#include "platform/time_zone.h"

namespace {

const char* const kGermanWeekdays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

}  // namespace

std::int64_t currentMinute() {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(wallClockNow().time_since_epoch()).count();
  return now - now % kMinute;
}

std::string timeCell(std::int64_t start) {
  const CivilTime local = zonedTimeAt(start).civil;
  // Local midnight read as UTC gives whole days since 1970-01-01, a Thursday: day 0 gives (0 + 4)
  // % 7 = 4, "Do".
  const std::int64_t days = utcSecondsOf({local.year, local.month, local.day, 0, 0, 0}) / 86400;
  char time[8];
  std::snprintf(time, sizeof time, "%02d:%02d", local.hour, local.minute);
  return std::string(kGermanWeekdays[(days + 4) % 7]) + " " + time;
}
