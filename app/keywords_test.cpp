#include "app/keywords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
  ProgramPath path;
  OutputSettings settings;
};

Parsed parse(std::vector<const char*> words) {
  words.insert(words.begin(), "VantiroPlaylist");
  Parsed parsed{ProgramPath::run, OutputSettings()};
  parsed.path = parseKeywords(static_cast<int>(words.size()), words.data(), parsed.settings);
  return parsed;
}

// The words of a case, each in brackets, so an empty one shows.
std::string labelOf(const std::vector<const char*>& words) {
  std::string label;
  for (const char* word : words) label += std::string("[") + word + "]";
  return label;
}

TEST(Keywords, DefaultsWithoutArguments) {
  const Parsed parsed = parse({});
  EXPECT_EQ(parsed.path, ProgramPath::run);
  EXPECT_TRUE(parsed.settings.showTitle);
  EXPECT_EQ(parsed.settings.convertMode, 1);
  EXPECT_EQ(parsed.settings.itemCount, 3u);
  EXPECT_EQ(parsed.settings.linePattern, "%t  %a -- %s");
  EXPECT_EQ(parsed.settings.linePattern.size(), 12u);
}

TEST(Keywords, PathsAndSettings) {
  struct Case {
    std::vector<const char*> words;
    ProgramPath path;
    bool showTitle;
    std::int32_t convertMode;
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
  for (const Case& c : cases) {
    const std::string label = labelOf(c.words);
    const Parsed parsed = parse(c.words);
    EXPECT_EQ(parsed.path, c.path) << label;
    EXPECT_EQ(parsed.settings.showTitle, c.showTitle) << label;
    EXPECT_EQ(parsed.settings.convertMode, c.convertMode) << label;
    EXPECT_EQ(parsed.settings.itemCount, c.itemCount) << label;
    EXPECT_EQ(parsed.settings.linePattern, c.linePattern) << label;
  }
}

TEST(Keywords, Utf8JsonAndStrict) {
  struct Case {
    std::vector<const char*> words;
    ProgramPath path;
    bool utf8;
    bool json;
    bool strict;
  } cases[] = {
      {{"utf8"}, ProgramPath::run, true, false, false},
      {{"json"}, ProgramPath::run, false, true, false},
      {{"utf8", "utf8", "notitle"}, ProgramPath::run, true, false, false},
      {{"json", "utf8"}, ProgramPath::run, true, true, false},
      // Before `list` they apply to the listing; after it, they are not read.
      {{"utf8", "list"}, ProgramPath::list, true, false, false},
      {{"json", "list"}, ProgramPath::list, false, true, false},
      {{"list", "utf8", "json"}, ProgramPath::list, false, false, false},
      {{"pattern", "utf8", "showitems", "json"}, ProgramPath::run, false, false, false},
      {{"strict"}, ProgramPath::run, false, false, true},
      {{"strict", "json", "utf8"}, ProgramPath::run, true, true, true},
      {{"strict", "list"}, ProgramPath::list, false, false, true},
      {{"STRICT"}, ProgramPath::usage, false, false, false},
      {{"UTF8"}, ProgramPath::usage, false, false, false},
      {{"utf-8"}, ProgramPath::usage, false, false, false},
      {{"-utf8"}, ProgramPath::usage, false, false, false},
      {{"JSON"}, ProgramPath::usage, false, false, false},
      {{"--json"}, ProgramPath::usage, false, false, false},
  };
  for (const Case& c : cases) {
    const std::string label = labelOf(c.words);
    const Parsed parsed = parse(c.words);
    EXPECT_EQ(parsed.path, c.path) << label;
    EXPECT_EQ(parsed.settings.utf8, c.utf8) << label;
    EXPECT_EQ(parsed.settings.json, c.json) << label;
    EXPECT_EQ(parsed.settings.strict, c.strict) << label;
  }
}

TEST(Keywords, StationTakesAHostNameOrAddressAndAPort) {
  struct Case {
    std::vector<const char*> words;
    ProgramPath path;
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

TEST(Keywords, FollowTakesAnIntervalOfAtLeastFifteenSeconds) {
  struct Case {
    std::vector<const char*> words;
    ProgramPath path;
    bool follow;
    std::uint32_t followSeconds;
  } cases[] = {
      {{"follow"}, ProgramPath::run, true, 0},
      {{"follow", "every", "15"}, ProgramPath::run, true, 15},
      {{"every", "60", "follow", "notitle"}, ProgramPath::run, true, 60},
      {{"follow", "every", "999999999"}, ProgramPath::run, true, 999999999},
      {{"follow", "every", "20", "every", "30"}, ProgramPath::run, true, 30},
      {{"follow", "list"}, ProgramPath::list, true, 0},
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
    EXPECT_EQ(parsed.settings.follow, c.follow) << label;
    if (c.path != ProgramPath::usage) {
      EXPECT_EQ(parsed.settings.followSeconds, c.followSeconds) << label;
    }
  }
}

TEST(Keywords, IntegerConversionHoldsAtThe32BitLimits) {
  EXPECT_EQ(toInteger("2147483647"), 2147483647);
  EXPECT_EQ(toInteger("99999999999999999999"), 2147483647);
  EXPECT_EQ(toInteger("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(toInteger("-99999999999"), -2147483647 - 1);
  EXPECT_EQ(toInteger("- 5"), 0);
  EXPECT_EQ(toInteger("\t\n 12ab"), 12);
}

}  // namespace
