/*
 * Checks conversions between instants and clocks at zone changes, at the limits of the convertible
 * years, and between the cached and the direct path. A ZoneScope sets the process's zone for each
 * test or loop pass, so the conversions have to run while it lives.
 */
#include "platform/time_zone.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/utc_instant.h"

namespace {

TEST(TimeZoneTest, InstantsOfALocalTimeAcrossTheChangesOfTheClocks) {
  const ZoneScope berlin("Europe/Berlin");
  struct Case {
    const char* name;
    CivilTime civil;
    std::vector<std::int64_t> want;
  } cases[] = {
      {"winter", {2026, 12, 22, 8, 15, 0}, {utcInstant(2026, 12, 22, 7, 15)}},
      {"summer", {2026, 7, 1, 8, 15, 0}, {utcInstant(2026, 7, 1, 6, 15)}},
      {"spring gap", {2026, 3, 29, 2, 30, 0}, {utcInstant(2026, 3, 29, 1, 30)}},
      {"autumn fold",
       {2026, 10, 25, 2, 30, 0},
       {utcInstant(2026, 10, 25, 0, 30), utcInstant(2026, 10, 25, 1, 30)}},
  };
  // In the gap, 02:30 minus the offsets +1 h and +2 h gives 01:30 and 00:30 UTC, which show 03:30
  // and 01:30; neither matches, so the earlier offset decides: 01:30 UTC. In the fold both
  // candidates show 02:30 and both are returned.
  for (const Case& c : cases) EXPECT_EQ(instantsOf(c.civil), c.want) << c.name;
}

}  // namespace

namespace {

TEST(TimeZoneTest, InstantsBeyondTheYearsConvertAsTheNearestOfThem) {
  const ZoneScope berlin("Europe/Berlin");
  const struct {
    const char* name;
    std::int64_t instant;
    int year;
    // The last converted second, 23:59:59 UTC on 9999-12-31, already reads 00:59:59 in the year
    // 10000 there.
    int berlinYear;  // an hour ahead of UTC
  } cases[] = {
      {"int64's lowest", std::numeric_limits<std::int64_t>::min(), 1, 1},
      {"a year near -2^31", -67768040609740800, 1, 1},
      {"a year near 2^31", 67767976233316800, 9999, 10000},
      {"int64's highest", std::numeric_limits<std::int64_t>::max(), 9999, 10000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zonedTimeAt(c.instant).civil.year, c.berlinYear) << c.name;
    EXPECT_EQ(utcCivilTimeAt(c.instant).year, c.year) << c.name;
  }
  // The year is first cut to 11900 to fit tm, and the resulting instant is then bounded to the
  // last second of 9999.
  EXPECT_EQ(utcCivilTimeAt(utcSecondsOf({std::numeric_limits<int>::max(), 1, 1, 0, 0, 0})).year,
            9999);
}

TEST(TimeZoneTest, LocalClocksShowWhatTheClocksShowAtEachInstant) {
  // Every 15 minutes of 2026, in an order that jumps between days, in zones
  // that change by an hour, by half an hour, and not at all.
  for (const char* zone : {"Europe/Berlin", "Australia/Lord_Howe", "America/St_Johns", "UTC"}) {
    const ZoneScope scope(zone);
    // Made anew for each zone, since the offsets it keeps per day belong to the zone they were
    // asked in.
    LocalClocks clocks;
    const std::int64_t year = utcInstant(2026, 1, 1, 0, 0);
    constexpr std::int64_t kSteps = 365 * 96;
    for (std::int64_t i = 0; i < kSteps; ++i) {
      // 7919 shares no factor with the 35040 steps, so the product visits every quarter hour once,
      // moving about 82 days at a time before it wraps.
      const std::int64_t instant = year + (i * 7919 % kSteps) * 900 + 59;
      const ZonedTime want = zonedTimeAt(instant);
      const ZonedTime got = clocks.at(instant);
      ASSERT_EQ(got.civil, want.civil) << zone << " at " << instant;
      ASSERT_EQ(got.utcOffsetSeconds, want.utcOffsetSeconds) << zone << " at " << instant;
    }
    // And across the years the history prints, about five months apart.
    for (std::int64_t instant = utcInstant(1900, 1, 1, 0, 0);
         instant < utcInstant(9999, 12, 1, 0, 0); instant += 3214567) {
      ASSERT_EQ(clocks.at(instant).civil, zonedTimeAt(instant).civil) << zone << " at " << instant;
    }
  }
}

}  // namespace
