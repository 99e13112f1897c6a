/*
 * Runs resolvePlayStart over a table of cells, each with its own clock, in the Berlin zone. The
 * clocks sit where a choice of day or pass can go wrong: just after midnight, at the start of a
 * week, and around both clock changes. Clocks and expected starts are built from UTC fields, so an
 * error in the local conversion cannot cancel itself out.
 */
#include "history/play_start.h"

#include <gtest/gtest.h>

#include "platform/time_zone.h"
#include "tests/support/utc_instant.h"

namespace {

TEST(PlayStartTest, ResolvesTheCellToTheLatestFittingInstantInTheStationZone) {
  const ZoneScope berlin("Europe/Berlin");
  // Tuesday 22 December 2026, 08:20 in Berlin (winter time, UTC+1).
  const std::int64_t tuesdayMorning = utcInstant(2026, 12, 22, 7, 20);
  // Tuesday 22 December 2026, 00:05 in Berlin.
  const std::int64_t afterMidnight = utcInstant(2026, 12, 21, 23, 5);
  // Monday 28 December 2026, 00:03 in Berlin: a new week has just begun.
  const std::int64_t newWeek = utcInstant(2026, 12, 27, 23, 3);
  // Sunday 29 March 2026, 04:00 summer time: the clocks went from 02:00 to 03:00.
  const std::int64_t afterSpring = utcInstant(2026, 3, 29, 2, 0);
  // Sunday 25 October 2026: 03:30 winter time, after the clocks went back from
  // 03:00 to 02:00; and 02:10 summer time, inside the first pass of the fold.
  const std::int64_t afterAutumn = utcInstant(2026, 10, 25, 2, 30);
  // The limit here is 01:10 UTC. The first 02:30, at 00:30 UTC, is 20 minutes ahead and still
  // allowed, while the second, at 01:30 UTC, is too late.
  const std::int64_t inFold = utcInstant(2026, 10, 25, 0, 10);

  // An empty `want` means the cell must be refused. At `afterMidnight` the limit is 01:05 on
  // Tuesday, so "23:58" cannot be that day's and falls on Monday, seven minutes before the clock.
  // The skipped 02:30 on 29 March is read at UTC+1, giving 01:30 UTC, which local clocks show as
  // 03:30. At `afterAutumn` both passes of 02:30 are over, and the one at 01:30 UTC is nearer.
  struct Case {
    const char* name;
    const char* cell;
    std::int64_t now;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"today's weekday", "Di 08:15", tuesdayMorning, utcInstant(2026, 12, 22, 7, 15)},
      {"no weekday", "08:15", tuesdayMorning, utcInstant(2026, 12, 22, 7, 15)},
      {"one hour digit", "Di 8:15", tuesdayMorning, utcInstant(2026, 12, 22, 7, 15)},
      {"yesterday's weekday", "Mo 08:15", tuesdayMorning, utcInstant(2026, 12, 21, 7, 15)},
      {"a weekday still to come is last week's", "Mi 08:15", tuesdayMorning,
       utcInstant(2026, 12, 16, 7, 15)},
      {"English, upper case, with a dot", "MON. 8:15", tuesdayMorning,
       utcInstant(2026, 12, 21, 7, 15)},
      {"English two letters and seconds", "tu 08:15:42", tuesdayMorning,
       utcInstant(2026, 12, 22, 7, 15, 42)},
      {"just after midnight, yesterday's time", "23:58", afterMidnight,
       utcInstant(2026, 12, 21, 22, 58)},
      {"just after midnight, yesterday's weekday", "Mo 23:58", afterMidnight,
       utcInstant(2026, 12, 21, 22, 58)},
      {"just after midnight, today", "Di 00:02", afterMidnight, utcInstant(2026, 12, 21, 23, 2)},
      {"week boundary, Sunday night", "So 23:59", newWeek, utcInstant(2026, 12, 27, 22, 59)},
      {"week boundary, Monday", "Mo 00:01", newWeek, utcInstant(2026, 12, 27, 23, 1)},
      {"station clock minutes ahead", "Di 08:25", tuesdayMorning, utcInstant(2026, 12, 22, 7, 25)},
      {"more than an hour ahead is last week's", "Di 09:30", tuesdayMorning,
       utcInstant(2026, 12, 15, 8, 30)},
      {"more than an hour ahead without weekday is yesterday's", "09:30", tuesdayMorning,
       utcInstant(2026, 12, 21, 8, 30)},
      {"before the spring change", "So 01:59", afterSpring, utcInstant(2026, 3, 29, 0, 59)},
      {"skipped by the spring change", "So 02:30", afterSpring, utcInstant(2026, 3, 29, 1, 30)},
      {"after the spring change", "So 03:00", afterSpring, utcInstant(2026, 3, 29, 1, 0)},
      {"autumn fold, the later pass", "So 02:30", afterAutumn, utcInstant(2026, 10, 25, 1, 30)},
      {"autumn fold, only the first pass is past", "So 02:30", inFold,
       utcInstant(2026, 10, 25, 0, 30)},
      {"a date and a time", "22.12.2026 00:41", tuesdayMorning, utcInstant(2026, 12, 21, 23, 41)},
      {"blanks around", "  Mo  08:15 ", tuesdayMorning, utcInstant(2026, 12, 21, 7, 15)},
      {"empty", "", tuesdayMorning, std::nullopt},
      {"weekday alone", "Mo", tuesdayMorning, std::nullopt},
      {"one minute digit", "Mo 8:5", tuesdayMorning, std::nullopt},
      {"hour 24", "24:00", tuesdayMorning, std::nullopt},
      {"second 60", "08:15:60", tuesdayMorning, std::nullopt},
      {"unknown weekday", "Montag 08:15", tuesdayMorning, std::nullopt},
      {"a word after the time", "Mo 08:15 Uhr", tuesdayMorning, std::nullopt},
      {"no such date", "31.02.2026 08:15", tuesdayMorning, std::nullopt},
      {"markup", "<b>08:15</b>", tuesdayMorning, std::nullopt},
  };
  for (const Case& c : cases) {
    // Comparing the optionals checks refusal and value in one step, and a failure does not stop
    // the remaining cases.
    EXPECT_EQ(resolvePlayStart(c.cell, c.now), c.want) << c.name << ": " << c.cell;
  }
}

}  // namespace
