#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// A calendar date and time of day, without a zone.
struct CivilTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

bool operator==(const CivilTime& a, const CivilTime& b);

// What the local clocks show at an instant.
struct ZonedTime {
  CivilTime civil;
  std::int64_t utcOffsetSeconds = 0;  // east of UTC positive
};

// While it lives, the local zone of the C library is `zone`, an IANA name
// such as "Europe/Berlin" (a name the system does not know reads as UTC);
// an empty name leaves the machine's own local zone (TZ respected).
class ZoneScope {
 public:
  explicit ZoneScope(const std::string& zone);
  ~ZoneScope();
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  bool active_;
  std::optional<std::string> previous_;
};

// The local clocks at `unixSeconds`; an instant before the year 1 or after
// 9999 (UTC) shows the clocks at the first or last second of those years.
ZonedTime zonedTimeAt(std::int64_t unixSeconds);

// The local clocks at many instants, faster than zonedTimeAt one by one: the
// offset of each UTC day whose first and last second show the same offset is
// taken for the whole day (a zone changes its offset at most once a day), so
// the C library is asked twice per day, not once per instant. For one zone:
// made and used within one ZoneScope.
class LocalClocks {
 public:
  ZonedTime at(std::int64_t unixSeconds);

 private:
  // Per UTC day asked for: its offset, when it has one throughout.
  std::unordered_map<std::int64_t, std::optional<std::int64_t>> days_;
};

// The instants at which the local clocks show `civil`, earliest first: one;
// two in an autumn fold; in a spring gap the one that the clocks would have
// shown had they not changed yet (02:30 is read as 03:30 summer time).
std::vector<std::int64_t> instantsOf(const CivilTime& civil);

// The instant at which the clocks of UTC show `civil`; a field out of its
// range carries over (day 0 is the last day of the month before).
std::int64_t utcSecondsOf(const CivilTime& civil);

// The clocks of UTC at `unixSeconds`, bounded as zonedTimeAt's.
CivilTime utcCivilTimeAt(std::int64_t unixSeconds);
