#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time_zone.h"

// A WHEN of the history's `since` and `until`, in the viewer's local time.
struct HistoryWhen {
  enum class Kind { day, minute, minuteToday, today, yesterday };
  Kind kind = Kind::today;
  CivilTime civil;  // the date of a day, the date and time of a minute, the time of minuteToday
};

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DDTHH:MM", "HH:MM" (today),
// "today" or "yesterday"; nothing for any other text or a date or time that
// does not exist.
std::optional<HistoryWhen> parseHistoryWhen(const std::string& text);

// The first instant that `when` names, in UTC seconds, with the local zone
// and the local date of `nowUnixSeconds`: a day's first second, a minute's
// first second (the earlier pass of an autumn fold).
std::int64_t firstSecondOf(const HistoryWhen& when, std::int64_t nowUnixSeconds);

// The last second that `when` names: a day's last second, a minute's last
// second (the later pass of an autumn fold).
std::int64_t lastSecondOf(const HistoryWhen& when, std::int64_t nowUnixSeconds);
