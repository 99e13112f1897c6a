#include "platform/time_zone.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kTmYearBase = 1900;
// The instants converted: 0001-01-01 00:00:00 to 9999-12-31 23:59:59 UTC.
// One outside them converts as the nearest of the two, so every year fits.
constexpr std::int64_t kFirstConverted = -62135596800;
constexpr std::int64_t kLastConverted = 253402300799;

// The clocks of UTC at `unixSeconds`, by arithmetic: the days since the
// epoch as a date of the proleptic Gregorian calendar, counted in eras of
// 400 years from 0000-03-01.
CivilTime civilOfUtc(std::int64_t unixSeconds) {
  constexpr std::int64_t kDaysPerEra = 146097;
  constexpr std::int64_t kEpochFromEraStart = 719468;  // 1970-01-01 from 0000-03-01
  const std::int64_t days = unixSeconds / kSecondsPerDay - (unixSeconds % kSecondsPerDay < 0);
  const std::int64_t secondOfDay = unixSeconds - days * kSecondsPerDay;
  const std::int64_t shifted = days + kEpochFromEraStart;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - kDaysPerEra + 1) / kDaysPerEra;
  const std::int64_t dayOfEra = shifted - era * kDaysPerEra;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year),
          static_cast<int>(month),
          static_cast<int>(day),
          static_cast<int>(secondOfDay / 3600),
          static_cast<int>(secondOfDay / 60 % 60),
          static_cast<int>(secondOfDay % 60)};
}

std::time_t convertible(std::int64_t unixSeconds) {
  return static_cast<std::time_t>(std::clamp(unixSeconds, kFirstConverted, kLastConverted));
}

CivilTime civilOf(const std::tm& tm) {
  return {tm.tm_year + kTmYearBase, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

ZoneScope::ZoneScope(const std::string& zone) : active_(!zone.empty()) {
  if (!active_) return;
  if (const char* previous = std::getenv("TZ")) previous_ = previous;
  ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
}

ZoneScope::~ZoneScope() {
  if (!active_) return;
  if (previous_) {
    ::setenv("TZ", previous_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

bool operator==(const CivilTime& a, const CivilTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

ZonedTime zonedTimeAt(std::int64_t unixSeconds) {
  const std::time_t time = convertible(unixSeconds);
  std::tm tm = {};
  ::localtime_r(&time, &tm);
  return {civilOf(tm), tm.tm_gmtoff};
}

ZonedTime LocalClocks::at(std::int64_t unixSeconds) {
  const std::int64_t clamped = std::clamp(unixSeconds, kFirstConverted, kLastConverted);
  const std::int64_t day = clamped / kSecondsPerDay - (clamped % kSecondsPerDay < 0 ? 1 : 0);
  auto found = days_.find(day);
  if (found == days_.end()) {
    const std::int64_t first = zonedTimeAt(day * kSecondsPerDay).utcOffsetSeconds;
    const std::int64_t last =
        zonedTimeAt(day * kSecondsPerDay + kSecondsPerDay - 1).utcOffsetSeconds;
    found =
        days_.emplace(day, first == last ? std::optional<std::int64_t>(first) : std::nullopt).first;
  }
  const std::optional<std::int64_t>& offset = found->second;
  // A day of a change, and the clocks past the last second converted, ask
  // the C library itself.
  if (!offset || clamped + *offset > kLastConverted || clamped + *offset < kFirstConverted) {
    return zonedTimeAt(clamped);
  }
  return {civilOfUtc(clamped + *offset), *offset};
}

std::vector<std::int64_t> instantsOf(const CivilTime& civil) {
  // A zone changes its offset at most once within a day or so, so the
  // offsets a day before and a day after are the only ones that can apply.
  const std::int64_t asUtc = utcSecondsOf(civil);
  const std::int64_t before = zonedTimeAt(asUtc - kSecondsPerDay).utcOffsetSeconds;
  const std::int64_t after = zonedTimeAt(asUtc + kSecondsPerDay).utcOffsetSeconds;
  std::vector<std::int64_t> instants;
  for (const std::int64_t offset : {before, after}) {
    const std::int64_t instant = asUtc - offset;
    if (zonedTimeAt(instant).civil == civil &&
        std::find(instants.begin(), instants.end(), instant) == instants.end()) {
      instants.push_back(instant);
    }
  }
  if (instants.empty()) instants.push_back(asUtc - before);
  std::sort(instants.begin(), instants.end());
  return instants;
}

std::int64_t utcSecondsOf(const CivilTime& civil) {
  std::tm tm = {};
  // A year far outside the converted ones stays within what tm holds.
  tm.tm_year = static_cast<int>(std::clamp<std::int64_t>(
      static_cast<std::int64_t>(civil.year) - kTmYearBase, -kTmYearBase, 10000));
  tm.tm_mon = civil.month - 1;
  tm.tm_mday = civil.day;
  tm.tm_hour = civil.hour;
  tm.tm_min = civil.minute;
  tm.tm_sec = civil.second;
  return static_cast<std::int64_t>(::timegm(&tm));
}

CivilTime utcCivilTimeAt(std::int64_t unixSeconds) {
  const std::time_t time = convertible(unixSeconds);
  std::tm tm = {};
  ::gmtime_r(&time, &tm);
  return civilOf(tm);
}
