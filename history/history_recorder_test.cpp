/*
 * Checks how playsOfRun turns the time cells of a playlist page into start instants when a bare
 * clock time could mean more than one moment. startsOfPage builds the page, runs the source and
 * returns one start per row, top row first. The tests compare these with UTC instants worked out
 * by hand, around the end of summer time and across midnight.
 */
#include "history/history_recorder.h"

#include <gtest/gtest.h>

#include "history/play_start.h"
#include "platform/time_zone.h"
#include "tests/support/utc_instant.h"

namespace {

// The starts of a playlist page's rows, given top (newest) first as the
// page shows them, read at `now` in Europe/Berlin; -1 for none.
std::vector<std::int64_t> startsOfPage(const std::vector<std::string>& cellsTopFirst,
                                       std::int64_t now) {
  const ZoneScope berlin("Europe/Berlin");
  PageSongs songs;
  // The playlist page hands its rows over from the bottom one up.
  std::vector<std::string> artists;
  for (std::size_t row = 0; row < cellsTopFirst.size(); ++row) {
    // A different artist for each row keeps playsOfRun from taking two neighbouring rows with the
    // same cell for one play, which would return fewer starts than rows.
    artists.push_back("artist " + std::to_string(row));
  }
  // The test comes before the decrement, so three rows are added as 2, 1, 0 and an empty page adds
  // none.
  for (std::size_t row = cellsTopFirst.size(); row-- > 0;) {
    songs.add(cellsTopFirst[row], artists[row], "title", false);
  }
  // The source refers to `songs` and `show` instead of holding them, so both are locals that
  // outlive the call below.
  const std::optional<std::string> show;
  std::vector<std::int64_t> starts;
  // Plays arrive from the bottom row up; inserting each at the front turns them back to top first.
  playsOfRun(songs, show, now)(
      [&](const HistoryPlay& play) { starts.insert(starts.begin(), play.start.value_or(-1)); });
  return starts;
}

TEST(HistoryRecorderTest, APageReadAroundTheAutumnChangeKeepsItsOrder) {
  // Sunday 25 October 2026 in Berlin: 03:00 summer time (01:00 UTC) became
  // 02:00 winter time, so 02:00-02:59 passes twice.
  const std::int64_t summer0230 = utcInstant(2026, 10, 25, 0, 30);
  const std::int64_t summer0210 = utcInstant(2026, 10, 25, 0, 10);
  // 01:30 UTC is 02:30 again, one hour after summer0230: the same cell, told apart only by `now`.
  const std::int64_t winter0230 = utcInstant(2026, 10, 25, 1, 30);
  const std::int64_t winter0210 = utcInstant(2026, 10, 25, 1, 10);
  const std::int64_t summer0155 = utcInstant(2026, 10, 24, 23, 55);
  const std::vector<std::string> page = {"So 02:30", "So 02:10", "So 01:55"};
  struct Case {
    const char* name;
    std::int64_t now;
    std::vector<std::int64_t> want;
  } cases[] = {
      {"02:25 summer time: the top song is 5 minutes ahead",
       utcInstant(2026, 10, 25, 0, 25),
       {summer0230, summer0210, summer0155}},
      {"02:40 summer time: none lies in the future",
       utcInstant(2026, 10, 25, 0, 40),
       {summer0230, summer0210, summer0155}},
      {"02:25 winter time: the top song is 5 minutes ahead",
       utcInstant(2026, 10, 25, 1, 25),
       {winter0230, winter0210, summer0155}},
      {"02:40 winter time", utcInstant(2026, 10, 25, 1, 40), {winter0230, winter0210, summer0155}},
      {"03:10 winter time", utcInstant(2026, 10, 25, 2, 10), {winter0230, winter0210, summer0155}},
  };
  for (const Case& c : cases) {
    const std::vector<std::int64_t> starts = startsOfPage(page, c.now);
    EXPECT_EQ(starts, c.want) << c.name;
    for (std::size_t i = 1; i < starts.size(); ++i) {
      EXPECT_LE(starts[i], starts[i - 1]) << c.name << ": row " << i;
    }
    // The newest song may lie ahead of the clock, but by no more than the allowed lead. Read at
    // 00:40 UTC, the winter 02:30 would be 50 minutes ahead, so the summer one is wanted.
    EXPECT_LE(starts.front(), c.now + kStationClockLeadSeconds) << c.name;
  }
}

TEST(HistoryRecorderTest, APageAcrossMidnightAndOneWithoutTimesKeepTheirOrder) {
  // Tuesday 22 December 2026, 00:05 in Berlin.
  const std::int64_t now = utcInstant(2026, 12, 21, 23, 5);
  struct Case {
    const char* name;
    std::vector<std::string> page;
    std::vector<std::int64_t> want;
  } cases[] = {
      {"times alone across midnight",
       {"00:02", "23:55", "23:51"},
       {utcInstant(2026, 12, 21, 23, 2), utcInstant(2026, 12, 21, 22, 55),
        utcInstant(2026, 12, 21, 22, 51)}},
      {"a cell without a time bounds nothing",
       {"Di 00:02", "gleich", "Mo 23:55"},
       {utcInstant(2026, 12, 21, 23, 2), -1, utcInstant(2026, 12, 21, 22, 55)}},
      {"the same cell twice is the same start",
       {"Mo 23:55", "Mo 23:55"},
       {utcInstant(2026, 12, 21, 22, 55), utcInstant(2026, 12, 21, 22, 55)}},
  };
  for (const Case& c : cases) EXPECT_EQ(startsOfPage(c.page, now), c.want) << c.name;
}

}  // namespace
