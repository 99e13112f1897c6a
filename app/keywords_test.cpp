#include "app/keywords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

// The outcome of one reading. The settings are kept even when the path is usage, because keywords
// read before the offending word have been applied by then and some tables check exactly that.
struct Parsed {
  ProgramPath path;
  RunSettings settings;
};

// Takes the words by value, so that inserting the program name leaves the caller's table row as it
// was. The parser starts at argv[1]; without that extra first element it would skip the first
// keyword. No null pointer follows the last word, unlike in the argv of main, so the parser has
// only argc to tell it where to stop.
Parsed parse(std::vector<const char*> words) {
  words.insert(words.begin(), "VantiroPlaylist");
  Parsed parsed{ProgramPath::run, RunSettings()};
  parsed.path = parseKeywords(static_cast<int>(words.size()), words.data(), parsed.settings);
  return parsed;
}

// The words of a command line, each in brackets, for a failure message.
std::string labelOf(const std::vector<const char*>& words) {
  std::string label;
  for (const char* word : words) label += std::string("[") + word + "]";
  return label;
}

// An empty command line still has the program name, so argc is 1 and nothing is read: these are
// the defaults of the settings themselves.
TEST(Keywords, DefaultsWithoutArguments) {
  const Parsed parsed = parse({});
  EXPECT_EQ(parsed.path, ProgramPath::run);
  EXPECT_TRUE(parsed.settings.output.showTitle);
  EXPECT_EQ(parsed.settings.output.convertMode, 1);
  EXPECT_EQ(parsed.settings.output.itemCount, 3u);
  EXPECT_EQ(parsed.settings.output.linePattern, "%t  %a -- %s");
  // Pins the two spaces after %t, which are easy to lose in an edit: 2 for %t, 2 spaces, 2 for %a,
  // 4 for the dashes with a space on either side and 2 for %s make 12.
  EXPECT_EQ(parsed.settings.output.linePattern.size(), 12u);
}

// Covers the keywords of the usage text. A keyword that takes a value consumes the next word
// whatever it says, so `pattern notitle` sets the pattern to "notitle" and keeps the title, and
// `showitems list` reads the number 0 instead of listing. A repeated keyword replaces its earlier
// value.
TEST(Keywords, PathsAndSettings) {
  struct Case {
    std::vector<const char*> words;
    ProgramPath path;
    bool showTitle;
    std::int32_t convertMode;
    // Unsigned, while the value is read as a signed number: `showitems -1` therefore wraps to
    // 4294967295, in effect no limit, and text without digits gives 0.
    std::uint32_t itemCount;
    const char* linePattern;
  } cases[] = {
      {{"notitle"}, ProgramPath::run, false, 1, 3, "%t  %a -- %s"},
      {{"showitems", "-1"}, ProgramPath::run, true, 1, 4294967295u, "%t  %a -- %s"},
      {{"showitems", "abc"}, ProgramPath::run, true, 1, 0, "%t  %a -- %s"},
      {{"showitems", "5x"}, ProgramPath::run, true, 1, 5, "%t  %a -- %s"},
      {{"showitems", " 7"}, ProgramPath::run, true, 1, 7, "%t  %a -- %s"},
      {{"showitems", "+8"}, ProgramPath::run, true, 1, 8, "%t  %a -- %s"},
      {{"showitems", "5", "notitle", "showitems", "2"},
       ProgramPath::run,
       false,
       1,
       2,
       "%t  %a -- %s"},
      {{"showitems", "list"}, ProgramPath::run, true, 1, 0, "%t  %a -- %s"},
      {{"pattern", ""}, ProgramPath::run, true, 1, 3, ""},
      {{"pattern", "notitle"}, ProgramPath::run, true, 1, 3, "notitle"},
      {{"pattern", "a", "pattern", "%a"}, ProgramPath::run, true, 1, 3, "%a"},
      {{"convert", "0"}, ProgramPath::run, true, 0, 3, "%t  %a -- %s"},
      {{"convert", "-1"}, ProgramPath::run, true, -1, 3, "%t  %a -- %s"},
      {{"convert", "x"}, ProgramPath::run, true, 0, 3, "%t  %a -- %s"},
      {{"convert", "2", "convert", "7"}, ProgramPath::run, true, 7, 3, "%t  %a -- %s"},
      // `list` ends the reading; what came before it is applied.
      {{"notitle", "list", "bogus"}, ProgramPath::list, false, 1, 3, "%t  %a -- %s"},
      {{"list", "showitems"}, ProgramPath::list, true, 1, 3, "%t  %a -- %s"},
      // Only exact keywords count; the first unknown word ends the reading.
      {{"NOTITLE"}, ProgramPath::usage, true, 1, 3, "%t  %a -- %s"},
      {{"-notitle"}, ProgramPath::usage, true, 1, 3, "%t  %a -- %s"},
      {{"notitles"}, ProgramPath::usage, true, 1, 3, "%t  %a -- %s"},
      {{""}, ProgramPath::usage, true, 1, 3, "%t  %a -- %s"},
      {{"bogus", "list"}, ProgramPath::usage, true, 1, 3, "%t  %a -- %s"},
      {{"convert", "0", "bogus", "notitle"}, ProgramPath::usage, true, 0, 3, "%t  %a -- %s"},
      // A value that would lie past the arguments is never read.
      {{"showitems"}, ProgramPath::usage, true, 1, 3, "%t  %a -- %s"},
      {{"notitle", "pattern"}, ProgramPath::usage, false, 1, 3, "%t  %a -- %s"},
      {{"convert"}, ProgramPath::usage, true, 1, 3, "%t  %a -- %s"},
  };
  // All the settings are compared for usage rows too. In `convert 0 bogus notitle` the mode is
  // already 0 when `bogus` stops the reading, and the title stays on because `notitle` is never
  // reached.
  for (const Case& c : cases) {
    const std::string label = labelOf(c.words);
    const Parsed parsed = parse(c.words);
    EXPECT_EQ(parsed.path, c.path) << label;
    EXPECT_EQ(parsed.settings.output.showTitle, c.showTitle) << label;
    EXPECT_EQ(parsed.settings.output.convertMode, c.convertMode) << label;
    EXPECT_EQ(parsed.settings.output.itemCount, c.itemCount) << label;
    EXPECT_EQ(parsed.settings.output.linePattern, c.linePattern) << label;
  }
}

// The form is decided by rank and not by position: `json utf8` and `utf8 json` would both give
// JSON, and `utf8 waybar utf8` stays waybar although utf8 comes last. Repeating one form is
// allowed, but two different ones out of json, waybar and csv are refused, even with utf8 between
// them or `list` after them.
TEST(Keywords, FormKeywordsAndStrict) {
  // Expected where no form keyword was read, either because none was given, because it came after
  // `list`, or because it served as the value of another keyword, as in `pattern utf8`.
  constexpr std::optional<OutputForm> kNoForm;
  struct Case {
    std::vector<const char*> words;
    ProgramPath path;
    std::optional<OutputForm> form;
    bool strict;
  } cases[] = {
      {{"utf8"}, ProgramPath::run, OutputForm::utf8, false},
      {{"json"}, ProgramPath::run, OutputForm::json, false},
      {{"utf8", "utf8", "notitle"}, ProgramPath::run, OutputForm::utf8, false},
      {{"json", "utf8"}, ProgramPath::run, OutputForm::json, false},
      // Before `list` they apply to the listing; after it, they are not read.
      {{"utf8", "list"}, ProgramPath::list, OutputForm::utf8, false},
      {{"json", "list"}, ProgramPath::list, OutputForm::json, false},
      {{"list", "utf8", "json"}, ProgramPath::list, kNoForm, false},
      {{"pattern", "utf8", "showitems", "json"}, ProgramPath::run, kNoForm, false},
      {{"strict"}, ProgramPath::run, kNoForm, true},
      {{"strict", "json", "utf8"}, ProgramPath::run, OutputForm::json, true},
      {{"strict", "list"}, ProgramPath::list, kNoForm, true},
      {{"STRICT"}, ProgramPath::usage, kNoForm, false},
      {{"UTF8"}, ProgramPath::usage, kNoForm, false},
      {{"utf-8"}, ProgramPath::usage, kNoForm, false},
      {{"-utf8"}, ProgramPath::usage, kNoForm, false},
      {{"JSON"}, ProgramPath::usage, kNoForm, false},
      {{"--json"}, ProgramPath::usage, kNoForm, false},
      {{"waybar"}, ProgramPath::run, OutputForm::waybar, false},
      {{"utf8", "waybar", "utf8"}, ProgramPath::run, OutputForm::waybar, false},
      {{"csv", "list"}, ProgramPath::list, OutputForm::csv, false},
      {{"oem"}, ProgramPath::run, OutputForm::console, false},
      {{"utf8", "oem"}, ProgramPath::run, OutputForm::utf8, false},
      {{"oem", "json"}, ProgramPath::run, OutputForm::json, false},
      {{"json", "json"}, ProgramPath::run, OutputForm::json, false},
      // Two forms that exclude each other.
      {{"json", "waybar"}, ProgramPath::usage, kNoForm, false},
      {{"waybar", "utf8", "json"}, ProgramPath::usage, kNoForm, false},
      {{"csv", "json"}, ProgramPath::usage, kNoForm, false},
      {{"waybar", "csv", "list"}, ProgramPath::usage, kNoForm, false},
      {{"WAYBAR"}, ProgramPath::usage, kNoForm, false},
      {{"OEM"}, ProgramPath::usage, kNoForm, false},
  };
  for (const Case& c : cases) {
    const std::string label = labelOf(c.words);
    const Parsed parsed = parse(c.words);
    EXPECT_EQ(parsed.path, c.path) << label;
    // In a refused pair such as `json waybar` the first form may already be stored when the second
    // is met, so what is left in the form is not part of the contract. The rows give kNoForm there
    // only to fill the column.
    if (c.path != ProgramPath::usage) {
      EXPECT_EQ(parsed.settings.output.form, c.form) << label;
    }
    // Compared for every row: the usage rows here contain no exact `strict`, so the flag has to be
    // false in them.
    EXPECT_EQ(parsed.settings.strict, c.strict) << label;
  }
}

// Unlike `showitems`, `width` accepts digits alone: a sign, a space or a trailing letter asks for
// the usage text instead of being read as far as it goes. Leading zeros are fine, so "0010" is 10.
// The rows 1, 1000, 0 and 1001 sit on both sides of the limits, and 99999999999 does not fit in 32
// bits, so it must be refused and not wrap into the range.
TEST(Keywords, WidthTakesColumnsFromOneToAThousand) {
  struct Case {
    std::vector<const char*> words;
    ProgramPath path;
    // 0 means that no width was given, which is why 0 cannot be asked for on the command line.
    std::uint32_t lineWidth;
  } cases[] = {
      {{}, ProgramPath::run, 0},
      {{"width", "1"}, ProgramPath::run, 1},
      {{"width", "40", "utf8"}, ProgramPath::run, 40},
      {{"width", "1000"}, ProgramPath::run, 1000},
      {{"width", "0010"}, ProgramPath::run, 10},
      {{"width", "9", "width", "30", "list"}, ProgramPath::list, 30},
      {{"width"}, ProgramPath::usage, 0},
      {{"width", "0"}, ProgramPath::usage, 0},
      {{"width", "1001"}, ProgramPath::usage, 0},
      {{"width", "-5"}, ProgramPath::usage, 0},
      {{"width", "+5"}, ProgramPath::usage, 0},
      {{"width", " 5"}, ProgramPath::usage, 0},
      {{"width", "5x"}, ProgramPath::usage, 0},
      {{"width", ""}, ProgramPath::usage, 0},
      {{"width", "99999999999"}, ProgramPath::usage, 0},
      {{"WIDTH", "5"}, ProgramPath::usage, 0},
  };
  for (const Case& c : cases) {
    const std::string label = labelOf(c.words);
    const Parsed parsed = parse(c.words);
    EXPECT_EQ(parsed.path, c.path) << label;
    if (c.path != ProgramPath::usage) {
      EXPECT_EQ(parsed.settings.output.lineWidth, c.lineWidth) << label;
    }
  }
}

TEST(Keywords, StationTakesAHostNameOrAddressAndAPort) {
  struct Case {
    std::vector<const char*> words;
    ProgramPath path;
    // The text as typed, port included; the parser does not split it. The usage rows hold "" here,
    // which is not compared.
    const char* stationHost;
  } cases[] = {
      {{"station", "radio.example.org"}, ProgramPath::run, "radio.example.org"},
      {{"station", "127.0.0.1:8080"}, ProgramPath::run, "127.0.0.1:8080"},
      {{"station", "localhost:1"}, ProgramPath::run, "localhost:1"},
      {{"station", "a-b.c9:65535"}, ProgramPath::run, "a-b.c9:65535"},
      {{"station", "a:80", "station", "b"}, ProgramPath::run, "b"},
      {{"station", "host", "list"}, ProgramPath::list, "host"},
      {{"station"}, ProgramPath::usage, ""},
      {{"station", ""}, ProgramPath::usage, ""},
      {{"station", "host:0"}, ProgramPath::usage, ""},
      {{"station", "host:65536"}, ProgramPath::usage, ""},
      {{"station", "host:"}, ProgramPath::usage, ""},
      {{"station", "host:+80"}, ProgramPath::usage, ""},
      {{"station", "host:80:81"}, ProgramPath::usage, ""},
      {{"station", ":80"}, ProgramPath::usage, ""},
      {{"station", "http://host"}, ProgramPath::usage, ""},
      {{"station", "host/path"}, ProgramPath::usage, ""},
      {{"station", "-host"}, ProgramPath::usage, ""},
      {{"station", "a..b"}, ProgramPath::usage, ""},
      {{"station", "host name"}, ProgramPath::usage, ""},
      {{"station", "256.1.1.1"}, ProgramPath::usage, ""},
      {{"station", "1.2.3"}, ProgramPath::usage, ""},
      {{"station", "1.2.3.4.5"}, ProgramPath::usage, ""},
      {{"station", "[::1]:80"}, ProgramPath::usage, ""},
      // Numbers are read as the connection reads them: decimal, four of them.
      {{"station", "0.0.0.0:1"}, ProgramPath::run, "0.0.0.0:1"},
      {{"station", "10.0.0.255"}, ProgramPath::run, "10.0.0.255"},
      {{"station", "127.0.0.010:41999"}, ProgramPath::usage, ""},
      {{"station", "127.0.0.08"}, ProgramPath::usage, ""},
      {{"station", "0x7f.0.0.1"}, ProgramPath::usage, ""},
      {{"station", "0X7F000001:80"}, ProgramPath::usage, ""},
      {{"station", "2130706433"}, ProgramPath::usage, ""},
      {{"station", "127.1"}, ProgramPath::usage, ""},
      {{"station", "0x"}, ProgramPath::usage, ""},
      {{"station", "1e100.net"}, ProgramPath::run, "1e100.net"},
      {{"station", "0xbeef.example"}, ProgramPath::run, "0xbeef.example"},
  };
  for (const Case& c : cases) {
    const std::string label = labelOf(c.words);
    const Parsed parsed = parse(c.words);
    EXPECT_EQ(parsed.path, c.path) << label;
    if (c.path != ProgramPath::usage) {
      EXPECT_EQ(parsed.settings.stationHost, c.stationHost) << label;
    }
  }
}

// `every` may stand before `follow`, so whether an interval has anything to poll can only be
// judged once the reading has ended. That holds when `list` ends it as well: `every 15 list` asks
// for the usage text. The interval rows meet at two edges, 14 against 15 and 999999999 against
// 1000000000.
TEST(Keywords, FollowTakesAnIntervalOfAtLeastFifteenSeconds) {
  struct Case {
    std::vector<const char*> words;
    ProgramPath path;
    bool follow;
    // 0 means that no `every` was read and the default interval applies; as `every 0` is refused,
    // the two cannot be confused.
    std::uint32_t followSeconds;
  } cases[] = {
      {{"follow"}, ProgramPath::run, true, 0},
      {{"follow", "every", "15"}, ProgramPath::run, true, 15},
      {{"every", "60", "follow", "notitle"}, ProgramPath::run, true, 60},
      {{"follow", "every", "999999999"}, ProgramPath::run, true, 999999999},
      {{"follow", "every", "20", "every", "30"}, ProgramPath::run, true, 30},
      // Keywords that contradict `follow`: a process that follows the station
      // prints no history and no list, and strict could never end it; and an
      // interval without anything to poll.
      {{"follow", "history"}, ProgramPath::usage, true, 0},
      {{"history", "follow"}, ProgramPath::usage, true, 0},
      {{"follow", "list"}, ProgramPath::usage, true, 0},
      {{"follow", "strict"}, ProgramPath::usage, true, 0},
      {{"strict", "notitle", "follow"}, ProgramPath::usage, true, 0},
      {{"every", "15"}, ProgramPath::usage, false, 0},
      {{"every", "15", "list"}, ProgramPath::usage, false, 0},
      {{"every", "15", "history"}, ProgramPath::usage, false, 0},
      // `list` ends the reading: what follows it is not read.
      {{"list", "follow"}, ProgramPath::list, false, 0},
      {{"strict", "list"}, ProgramPath::list, false, 0},
      {{"FOLLOW"}, ProgramPath::usage, false, 0},
      {{"follow", "every"}, ProgramPath::usage, true, 0},
      {{"follow", "every", "14"}, ProgramPath::usage, true, 0},
      {{"follow", "every", "0"}, ProgramPath::usage, true, 0},
      {{"follow", "every", "-20"}, ProgramPath::usage, true, 0},
      {{"follow", "every", "+20"}, ProgramPath::usage, true, 0},
      {{"follow", "every", " 20"}, ProgramPath::usage, true, 0},
      {{"follow", "every", "20s"}, ProgramPath::usage, true, 0},
      {{"follow", "every", "1.5e2"}, ProgramPath::usage, true, 0},
      {{"follow", "every", "abc"}, ProgramPath::usage, true, 0},
      {{"follow", "every", ""}, ProgramPath::usage, true, 0},
      {{"follow", "every", "1000000000"}, ProgramPath::usage, true, 0},
  };
  for (const Case& c : cases) {
    const std::string label = labelOf(c.words);
    const Parsed parsed = parse(c.words);
    EXPECT_EQ(parsed.path, c.path) << label;
    // Checked on usage rows too, which fixes an order inside the parser: in `history follow` the
    // flag is expected to be true, so `follow` is taken into the settings even though the pair is
    // then refused.
    EXPECT_EQ(parsed.settings.follow, c.follow) << label;
    if (c.path != ProgramPath::usage) {
      EXPECT_EQ(parsed.settings.followSeconds, c.followSeconds) << label;
    }
  }
}

// Values beyond 32 bits stop at the nearest limit instead of wrapping, so a very long number
// cannot turn into a small or negative one.
TEST(Keywords, IntegerConversionHoldsAtThe32BitLimits) {
  EXPECT_EQ(toInteger("2147483647"), 2147483647);
  EXPECT_EQ(toInteger("99999999999999999999"), 2147483647);
  // Written as a subtraction because C++ has no negative literals: 2147483648 is read first, does
  // not fit in a 32-bit int and would make the expression a wider type.
  EXPECT_EQ(toInteger("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(toInteger("-99999999999"), -2147483647 - 1);
  // The sign must touch its digits. White space is skipped only before the sign, so here the
  // reading stops at the space with no digit found.
  EXPECT_EQ(toInteger("- 5"), 0);
  EXPECT_EQ(toInteger("\t\n 12ab"), 12);
}

// Filters count as keywords only once `history` has been read, so `since today history` fails at
// its first word. A filter's value is consumed blindly like any other: `history find since`
// searches for "since" and sets no start time. `list` after `history` wins and ends the reading.
TEST(Keywords, HistoryAndItsFilters) {
  struct Case {
    std::vector<const char*> words;
    ProgramPath path;
    bool top;
    // Only the presence of the two times is tested, because what `today` stands for depends on the
    // day the test runs.
    bool since;
    bool until;
    const char* find;  // nullptr: none
    // On by default; `nohistory` turns it off and the path stays a run.
    bool record;
    bool csv;
  } cases[] = {
      {{"history"}, ProgramPath::history, false, false, false, nullptr, true, false},
      {{"csv", "history", "top", "since", "today", "until", "08:15", "find", "x"},
       ProgramPath::history,
       true,
       true,
       true,
       "x",
       true,
       true},
      {{"history", "find", "since"},
       ProgramPath::history,
       false,
       false,
       false,
       "since",
       true,
       false},
      {{"nohistory"}, ProgramPath::run, false, false, false, nullptr, false, false},
      {{"csv", "list"}, ProgramPath::list, false, false, false, nullptr, true, true},
      {{"history", "list"}, ProgramPath::list, false, false, false, nullptr, true, false},
      // The filters are keywords only after `history`, and their values must be read.
      {{"since", "today", "history"},
       ProgramPath::usage,
       false,
       false,
       false,
       nullptr,
       true,
       false},
      {{"top"}, ProgramPath::usage, false, false, false, nullptr, true, false},
      {{"history", "since", "soon"}, ProgramPath::usage, false, false, false, nullptr, true, false},
      {{"history", "until"}, ProgramPath::usage, false, false, false, nullptr, true, false},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse(c.words);
    std::string trace;
    for (const char* word : c.words) trace += std::string(word) + " ";
    EXPECT_EQ(parsed.path, c.path) << trace;
    // The remaining columns of usage rows are not compared, since some filters may have been taken
    // before the reading failed.
    if (c.path == ProgramPath::usage) continue;
    const HistoryRequest& history = parsed.settings.history;
    EXPECT_EQ(history.top, c.top) << trace;
    EXPECT_EQ(history.since.has_value(), c.since) << trace;
    EXPECT_EQ(history.until.has_value(), c.until) << trace;
    // Both sides turn "not given" into the same marker text, so a missing filter differs from one
    // with an empty text and the null pointer never reaches the comparison.
    EXPECT_EQ(history.find.value_or("<none>"), c.find ? c.find : "<none>") << trace;
    EXPECT_EQ(parsed.settings.recordHistory, c.record) << trace;
    // An optional without a value compares unequal to csv, so rows without a form keyword give
    // false and need no check of their own.
    EXPECT_EQ(parsed.settings.output.form == OutputForm::csv, c.csv) << trace;
  }
}

// Station host texts built from pieces that lie on either side of the rule:
// numbers with and without leading zeros, in hex, too many or too few of
// them, labels with hyphens, odd letters and lengths, and ports of every
// kind. None holds a byte that a CMake list or line would change (";", "[",
// "]", "\\", a line end).
std::vector<std::string> generatedStationHosts() {
  const std::vector<std::string> numbers = {"0",    "1",    "00",    "01",  "010",  "08", "127",
                                            "255",  "256",  "0255",  "999", "1000", "0x", "0x7f",
                                            "0X7F", "0xff", "0x100", "0xg", "",     "1e1"};
  const std::vector<std::string> labels = {"a",
                                           "radio",
                                           "a-b",
                                           "-a",
                                           "a-",
                                           "A9",
                                           "xn--bcher-kva",
                                           "0xbeef",
                                           "beef",
                                           "a_b",
                                           "r@dio",
                                           "a b",
                                           std::string(63, 'a'),
                                           std::string(64, 'a')};
  const std::vector<std::string> ports = {"",       ":",      ":0",     ":1",      ":80",
                                          ":00080", ":65535", ":65536", ":123456", ":8o",
                                          ":+80",   ": 80",   ":80:81", ":000001"};
  std::vector<std::string> hosts;
  for (const std::string& a : numbers) {
    hosts.push_back(a);
    for (const std::string& b : numbers) hosts.push_back(a + "." + b);
  }
  // Three to five numbers, and numbers mixed with labels: a fixed stride
  // through the combinations keeps the table small and the same every run.
  std::uint32_t pick = 7;
  const auto next = [&](std::size_t count) {
    pick = pick * 1103515245u + 12345u;
    return (pick >> 8) % count;
  };
  for (std::size_t i = 0; i < 400; ++i) {
    std::string host = numbers[next(numbers.size())];
    const std::size_t parts = 3 + i % 3;
    for (std::size_t part = 1; part < parts; ++part) {
      host += ".";
      host += (i % 7 == 0 && part == parts - 1) ? labels[next(labels.size())]
                                                : numbers[next(numbers.size())];
    }
    hosts.push_back(host);
  }
  for (const std::string& a : labels) {
    hosts.push_back(a);
    hosts.push_back(a + ".example");
    hosts.push_back(a + ".");
    hosts.push_back("." + a);
  }
  hosts.push_back(std::string(4, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') +
                  "." + std::string(63, 'd') + "." + std::string(57, 'e'));  // 253
  hosts.push_back(std::string(4, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') +
                  "." + std::string(63, 'd') + "." + std::string(58, 'e'));  // 254
  std::vector<std::string> values;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    // Every host with no port, with a good one and with a bad one; every
    // port with a few hosts.
    values.push_back(hosts[i]);
    values.push_back(hosts[i] + ports[4 + i % 3]);
    values.push_back(hosts[i] + ports[i % ports.size()]);
  }
  for (const std::string& port : ports) {
    for (const char* host : {"radio.example", "127.0.0.1", "127.0.0.010", "0x7f.0.0.1"}) {
      values.push_back(host + port);
    }
  }
  return values;
}

TEST(StationHost, TheConfigureRuleTakesWhatTheKeywordTakes) {
  const std::vector<std::string> values = generatedStationHosts();
  TempDir dir;
  std::string list;
  for (const std::string& value : values) list += "v:" + value + "\n";
  writeFile(dir.file("hosts"), list);
  ProcessOptions options;
  options.timeoutSeconds = 120;
  const ProcessResult run =
      runProcess(VANTIRO_CMAKE_COMMAND,
                 {"-DVANTIRO_STATION_HOST_LIST=" + dir.file("hosts"),
                  "-DVANTIRO_STATION_HOST_VERDICTS=" + dir.file("verdicts"), "-P",
                  std::string(VANTIRO_SOURCE_DIR) + "/cmake/station_host.cmake"},
                 options);
  ASSERT_EQ(run.exitCode, 0);
  std::istringstream verdicts(readFile(dir.file("verdicts")));
  std::size_t taken = 0;
  std::size_t checked = 0;
  for (std::string verdict; std::getline(verdicts, verdict); ++checked) {
    ASSERT_LT(checked, values.size());
    const bool byRule = verdict == "1";
    taken += byRule ? 1 : 0;
    EXPECT_EQ(byRule, isStationHost(values[checked])) << '"' << values[checked] << '"';
  }
  EXPECT_EQ(checked, values.size()) << "the rule gave a verdict for every value";
  // Both sides of the rule are in the table.
  EXPECT_GT(taken, values.size() / 10);
  EXPECT_LT(taken, values.size() - values.size() / 10);
}

}  // namespace
