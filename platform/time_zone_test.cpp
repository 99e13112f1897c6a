#include "platform/time_zone.h"

#include <gtest/gtest.h>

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
  for (const Case& c : cases) EXPECT_EQ(instantsOf(c.civil), c.want) << c.name;
}

}  // namespace
