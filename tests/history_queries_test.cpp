// `history` through the built program, on a small history that the test
// writes beside a program copy: each filter and form, and their combinations.
#include <gtest/gtest.h>

#include <cstdlib>

#include "history/history_database.h"
#include "platform/time_zone.h"
#include "tests/support/program_copy_fixture.h"
#include "tests/support/run_process.h"

namespace {

// A start given as Berlin's winter clocks (UTC+1) show it.
std::int64_t berlin(int day, int hour, int minute) {
  // Berlin is one hour ahead of UTC in December, so berlin(21, 8, 15) is 07:15 UTC on the 21st.
  // The hour must be at least 1, as it is in each call here.
  return utcSecondsOf({2026, 12, day, hour - 1, minute, 0});
}

// The search text is passed in, not derived from artist and title, so a changed name needs its
// search text changed by hand as well. An empty start makes a play known only by its time cell.
HistoryPlay play(std::optional<std::int64_t> start, const std::string& cell,
                 const std::string& artist, const std::string& title,
                 std::optional<std::string> show, std::int64_t seen, const std::string& search) {
  HistoryPlay p;
  p.start = start;
  p.timeCell = cell;
  p.artist = artist;
  p.title = title;
  p.show = std::move(show);
  p.firstSeen = seen;
  p.searchText = search;
  return p;
}

// These names are in Latin-1, one byte for each umlaut. The literals are split where a letter such
// as b or c follows an escape, because a hex escape takes in every hex digit after it.
const std::string kBjoern = "Bj\xf6rn K\xe4ssler";
const std::string kUeber =
    "\xdc"
    "ber den D\xe4"
    "chern";
// The same artist and title in lower case and UTF-8, joined by a newline: the form the find cases
// are matched against.
const std::string kBjoernSearch =
    "bj\xC3\xB6rn k\xC3\xA4ssler\n\xC3\xBC"
    "ber den d\xC3\xA4"
    "chern";

class HistoryQueryTest : public ProgramCopyTest {
 protected:
  void SetUp() override {
    ProgramCopyTest::SetUp();
    ::setenv("LC_ALL", "C", 1);
    // Each run watched from its oldest song to its clock.
    std::int64_t seen = berlin(21, 9, 0);
    // Newest first, as on the page. Sunday and Monday belong to one run, so the day between them
    // counts as watched and no gap line is expected there.
    const std::vector<HistoryPlay> firstRun = {
        play(berlin(21, 8, 15), "Mo 08:15", kBjoern, kUeber, "Morgenshow", seen, kBjoernSearch),
        play(berlin(21, 7, 50), "Mo 07:50", "Die Lichtmaschine", "Nachtfalter", "Morgenshow", seen,
             "die lichtmaschine\nnachtfalter"),
        play(berlin(20, 8, 15), "So 08:15", kBjoern, kUeber, "Morgenshow", seen, kBjoernSearch),
    };
    // A day later, with nothing of the first run on the page.
    seen = berlin(22, 9, 0);
    // The undated play stands on top of the page yet is printed last. Without a show, these two
    // plays give null in JSON and an empty last field in CSV.
    const std::vector<HistoryPlay> secondRun = {
        play(std::nullopt, "gleich", "Mira, Vey", "Signal \"Ost\"", std::nullopt, seen,
             "mira, vey\nsignal \"ost\""),
        play(berlin(22, 8, 15), "Di 08:15", "The Quiet Hours", "Slow Motion Caf\xe9", std::nullopt,
             seen, "the quiet hours\nslow motion caf\xC3\xA9"),
    };
    HistoryDatabase database(dir.file(kHistoryFileName), HistoryDatabase::Access::write,
                             std::chrono::milliseconds(1000));
    // The older run has to go in first, since the gap is measured from what was recorded before.
    // The chain stops at the first step that fails, and a failed assertion in SetUp keeps the test
    // body from running.
    ASSERT_TRUE(database.begin() && database.recordRun(firstRun) && database.recordRun(secondRun) &&
                database.commit());
  }

  const ZoneScope berlinZone{"Europe/Berlin"};
};

// Plain output is lower case by default and in a DOS code page: \xf6 in the recorded name becomes
// \x94 here, \xe4 becomes \x84.
const std::string kSunday =
    "2026-12-20 08:15  bj\x94rn k\x84ssler -- \x81"
    "ber den d\x84"
    "chern\n";
const std::string kMondayEarly = "2026-12-21 07:50  die lichtmaschine -- nachtfalter\n";
const std::string kMonday =
    "2026-12-21 08:15  bj\x94rn k\x84ssler -- \x81"
    "ber den d\x84"
    "chern\n";
// The gap runs from the newest start of the first run to the oldest start of the second, not from
// 09:00, when the first run saw its page.
const std::string kGap = "-- not watched from 2026-12-21 08:15 to 2026-12-22 08:15 --\n";
const std::string kTuesday = "2026-12-22 08:15  the quiet hours -- slow motion caf\x82\n";
const std::string kUndated = "gleich  mira, vey -- signal \"ost\"\n";

// Both bounds are inclusive, and a date alone covers its whole day: until 2026-12-20 keeps Sunday
// 08:15. The undated play passes since 2026-12-21 but not since 2027-01-01, in line with its first
// being seen on the 22nd. The gap line is expected only after Monday's 08:15 play, and showitems
// does not count it. In top, Sunday's and Monday's plays of one song add up to 2x; among equal
// counts the undated song comes first, then the later start.
TEST_F(HistoryQueryTest, FiltersAndFormsCombine) {
  struct Case {
    std::vector<std::string> arguments;
    // Compared byte for byte: JSON, CSV and utf8 output is UTF-8, and CSV rows end in CRLF.
    std::string want;
  } cases[] = {
      {{"history"}, kSunday + kMondayEarly + kMonday + kGap + kTuesday + kUndated},
      {{"history", "since", "2026-12-21"}, kMondayEarly + kMonday + kGap + kTuesday + kUndated},
      {{"history", "until", "2026-12-21 08:00"}, kSunday + kMondayEarly},
      {{"history", "since", "2026-12-21T08:00", "until", "2026-12-21T08:15"}, kMonday + kGap},
      {{"history", "find", "BJ\xC3\x96RN"}, kSunday + kMonday + kGap},
      {{"history", "find", "caf\xC3\x89"}, kTuesday},
      {{"history", "find", "\xC3\xBC"}, kSunday + kMonday + kGap},
      {{"history", "showitems", "2"}, kTuesday + kUndated},
      {{"history", "find", "bj", "showitems", "1", "until", "2026-12-21"}, kMonday + kGap},
      {{"history", "since", "2027-01-01"}, ""},
      {{"history", "find", "nowhere"}, ""},
      {{"history", "top"},
       "2x  2026-12-21 08:15  bj\x94rn k\x84ssler -- \x81"
       "ber den d\x84"
       "chern\n"
       "1x    mira, vey -- signal \"ost\"\n"
       "1x  2026-12-22 08:15  the quiet hours -- slow motion caf\x82\n"
       "1x  2026-12-21 07:50  die lichtmaschine -- nachtfalter\n"},
      {{"history", "top", "since", "2026-12-21", "showitems", "1", "pattern", "%a", "convert", "2"},
       "1x  MIRA, VEY\n"},
      {{"history", "json", "until", "2026-12-20"},
       "[{\"start\": \"2026-12-20T08:15:00+01:00\", \"time\": \"So 08:15\", "
       "\"artist\": \"bj\xC3\xB6rn k\xC3\xA4ssler\", \"title\": \"\xC3\xBC"
       "ber den d\xC3\xA4"
       "chern\", "
       "\"show\": \"Morgenshow\"}]\n"},
      {{"history", "json", "since", "2026-12-21 08:15", "until", "2026-12-22 08:15", "convert",
        "0"},
       "[{\"start\": \"2026-12-21T08:15:00+01:00\", \"time\": \"Mo 08:15\", "
       "\"artist\": \"Bj\xC3\xB6rn K\xC3\xA4ssler\", \"title\": \"\xC3\x9C"
       "ber den D\xC3\xA4"
       "chern\", "
       "\"show\": \"Morgenshow\"}, "
       "{\"not_watched\": {\"from\": \"2026-12-21T08:15:00+01:00\", \"to\": "
       "\"2026-12-22T08:15:00+01:00\"}}, "
       "{\"start\": \"2026-12-22T08:15:00+01:00\", \"time\": \"Di 08:15\", "
       "\"artist\": \"The Quiet Hours\", \"title\": \"Slow Motion Caf\xC3\xA9\", \"show\": "
       "null}]\n"},
      {{"history", "top", "json", "find", "nacht"},
       "[{\"count\": 1, \"artist\": \"die lichtmaschine\", \"title\": \"nachtfalter\", "
       "\"last_start\": \"2026-12-21T07:50:00+01:00\"}]\n"},
      {{"history", "csv", "since", "2026-12-22"},
       "start,time,artist,title,show\r\n"
       "2026-12-22T08:15:00+01:00,Di 08:15,the quiet hours,slow motion caf\xC3\xA9,\r\n"
       ",gleich,\"mira, vey\",\"signal \"\"ost\"\"\",\r\n"},
      {{"history", "top", "csv", "find", "quiet"},
       "count,artist,title,last_start\r\n"
       "1,the quiet hours,slow motion caf\xC3\xA9,2026-12-22T08:15:00+01:00\r\n"},
      {{"history", "utf8", "pattern", "%t %a", "convert", "0", "find", "QUIET"},
       "2026-12-22 08:15 The Quiet Hours\n"},
  };
  for (const Case& c : cases) {
    std::string trace;
    // The cases have no names, so the joined command line identifies a failing one.
    for (const std::string& argument : c.arguments) trace += argument + " ";
    const ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 0) << trace;
    EXPECT_EQ(result.output, c.want) << trace;
  }
}

TEST_F(HistoryQueryTest, FilterValuesThatCannotBeReadPrintTheUsageText) {
  const std::string usage = run({"help"}).output;
  // Without this check, a help run that printed nothing or an error would become the text that the
  // refused commands are compared with.
  ASSERT_EQ(usage.rfind("Vantiro Playlist", 0), 0u);
  // Besides unreadable or absent values, these lines cover filter and form words placed before
  // history or used without it. Each needs at least two words, because the failure messages read
  // arguments[1].
  const std::vector<std::string> commandLines[] = {
      {"history", "since", "2026-13-01"},
      {"history", "until", "8:15"},
      {"history", "since", "now"},
      {"history", "find"},
      {"since", "today"},
      {"find", "x", "history"},
      {"top", "history"},
      {"waybar", "history"},
  };
  for (const std::vector<std::string>& arguments : commandLines) {
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 255) << arguments[0] << " " << arguments[1];
    EXPECT_EQ(result.output, usage) << arguments[0] << " " << arguments[1];
  }
}

TEST_F(HistoryQueryTest, WithoutAHistoryNothingIsPrinted) {
  // SetUp has already written a history, so it is removed to get a copy that has none.
  ASSERT_EQ(::unlink(dir.file(kHistoryFileName).c_str()), 0);
  const ProcessResult result = run({"history"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "");
  // A query must not create the database it failed to find.
  EXPECT_FALSE(fileExists(dir.file(kHistoryFileName)));
}

}  // namespace
