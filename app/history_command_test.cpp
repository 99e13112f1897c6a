/*
 * Runs printHistory against a real database in a temporary directory, with the clock and the time
 * zone fixed, and compares the printed text. SetUp records three plays around the fixed moment;
 * the test then checks which of them each pair of bounds lets through.
 */
#include "app/history_command.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "app/run_settings.h"
#include "history/history_database.h"
#include "history/history_recording.h"
#include "platform/clock.h"
#include "platform/time_zone.h"
#include "tests/support/temp_dir.h"
#include "tests/support/utc_instant.h"

namespace {

// Tuesday 22 December 2026, 10:00 in Berlin.
std::chrono::system_clock::time_point fixedClock() {
  return std::chrono::system_clock::from_time_t(
      static_cast<std::time_t>(utcInstant(2026, 12, 22, 9, 0)));
}

Clock fixedWallClock() {
  Clock clock = systemClock();
  clock.wallNow = fixedClock;
  return clock;
}

class HistoryCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<HistoryPlay> plays;
    for (const auto& [day, hour, artist] :
         {std::tuple{21, 23, "late"}, std::tuple{22, 7, "early"}, std::tuple{22, 9, "now"}}) {
      HistoryPlay play;
      // The hours in the table are Berlin time, one ahead of UTC in December: 23 becomes 22:30 UTC
      // and is printed as 23:30.
      play.start = utcInstant(2026, 12, day, hour - 1, 30);
      play.timeCell = "x";
      play.artist = artist;
      play.title = "t";
      plays.push_back(play);
    }
    HistoryDatabase database(historyDatabasePath(dir.path()), HistoryDatabase::Access::write,
                             kHistoryWait);
    // The steps run in this order and stop at the first that fails. The database closes as SetUp
    // ends, before printHistory opens it.
    ASSERT_TRUE(database.begin() && database.recordRun(plays) && database.commit());
  }

  std::string printed(const RunSettings& settings) {
    std::ostringstream out;
    std::streambuf* const previous = std::cout.rdbuf(out.rdbuf());
    const int status = printHistory(dir.path(), settings, outputFormat(OutputForm::console));
    // Put back before `out` is destroyed, or std::cout would keep a dangling buffer.
    std::cout.rdbuf(previous);
    EXPECT_EQ(status, 0);
    return out.str();
  }

  const ZoneScope berlin{"Europe/Berlin"};
  const ScopedClock clock{fixedWallClock()};
  TempDir dir;
};

TEST_F(HistoryCommandTest, TodayYesterdayAndATimeOfTodayFollowTheClock) {
  struct Case {
    const char* name;
    const char* since;
    // A null bound is left unset. An upper bound includes its whole minute: 09:30 keeps the play
    // of 09:30, 07:29 leaves out that of 07:30.
    const char* until;
    std::string want;
  } cases[] = {
      {"today", "today", nullptr, "2026-12-22 07:30  early -- t\n2026-12-22 09:30  now -- t\n"},
      {"yesterday", "yesterday", "yesterday", "2026-12-21 23:30  late -- t\n"},
      {"a time of today", "08:00", "09:30", "2026-12-22 09:30  now -- t\n"},
      {"until a time of today", nullptr, "07:29", "2026-12-21 23:30  late -- t\n"},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    if (c.since) settings.history.since = parseHistoryWhen(c.since);
    if (c.until) settings.history.until = parseHistoryWhen(c.until);
    EXPECT_EQ(printed(settings), c.want) << c.name;
  }
}

}  // namespace
