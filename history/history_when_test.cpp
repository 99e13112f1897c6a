/*
 * Checks parsing and both ends of the resulting span together, with Berlin as the local zone and a
 * fixed clock. Expected values are built from UTC fields, so they do not depend on the conversion
 * under test.
 */
#include "history/history_when.h"

#include <gtest/gtest.h>

#include "tests/support/utc_instant.h"

namespace {

TEST(HistoryWhenTest, EachFormNamesItsFirstAndLastSecondInTheLocalZone) {
  const ZoneScope berlin("Europe/Berlin");
  // Tuesday 22 December 2026, 00:30 in Berlin: yesterday is the 21st.
  const std::int64_t now = utcInstant(2026, 12, 21, 23, 30);
  // Berlin is at UTC+1 in December, so 20 December starts at 23:00 UTC on the 19th. 2026-03-29
  // lasts 23 hours, and 02:30 on 2026-10-25 runs from its first pass to the end of its second.
  struct Case {
    const char* text;
    std::int64_t first;
    std::int64_t last;
  } cases[] = {
      {"2026-12-20", utcInstant(2026, 12, 19, 23, 0), utcInstant(2026, 12, 20, 22, 59, 59)},
      {"2026-12-20 08:15", utcInstant(2026, 12, 20, 7, 15), utcInstant(2026, 12, 20, 7, 15, 59)},
      {"2026-12-20T08:15", utcInstant(2026, 12, 20, 7, 15), utcInstant(2026, 12, 20, 7, 15, 59)},
      {"08:15", utcInstant(2026, 12, 22, 7, 15), utcInstant(2026, 12, 22, 7, 15, 59)},
      {"today", utcInstant(2026, 12, 21, 23, 0), utcInstant(2026, 12, 22, 22, 59, 59)},
      {"yesterday", utcInstant(2026, 12, 20, 23, 0), utcInstant(2026, 12, 21, 22, 59, 59)},
      {"2026-03-29", utcInstant(2026, 3, 28, 23, 0), utcInstant(2026, 3, 29, 21, 59, 59)},
      {"2026-10-25 02:30", utcInstant(2026, 10, 25, 0, 30), utcInstant(2026, 10, 25, 1, 30, 59)},
  };
  for (const Case& c : cases) {
    const std::optional<HistoryWhen> when = parseHistoryWhen(c.text);
    // Stops before an empty optional is dereferenced below.
    ASSERT_TRUE(when) << c.text;
    EXPECT_EQ(firstSecondOf(*when, now), c.first) << c.text;
    EXPECT_EQ(lastSecondOf(*when, now), c.last) << c.text;
  }
}

// "24:00" has a valid length but fails the range check, while "2026-12-20 08:15:00" has 19
// characters and matches no form.
TEST(HistoryWhenTest, OtherTextsAreNoWhen) {
  const char* const texts[] = {"",
                               "Today",
                               "2026-13-01",
                               "2026-02-30",
                               "2026-2-3",
                               "24:00",
                               "8:15",
                               "08:60",
                               "2026-12-20 8:15",
                               "2026-12-20_08:15",
                               "2026-12-20 08:15:00",
                               "tomorrow"};
  for (const char* text : texts) EXPECT_FALSE(parseHistoryWhen(text)) << text;
}

}  // namespace
