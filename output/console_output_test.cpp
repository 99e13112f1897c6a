/*
 * Pins the exact output of the console form, from the conversion of a single text up to whole
 * reports and lists. The text functions are tested through tables of input and expected bytes. The
 * report and list tests fill a PlaylistStore in a temporary directory and catch what
 * kConsoleFormat writes in a string stream, so separators and line ends count as well.
 */
#include "output/console_output.h"

#include <gtest/gtest.h>

#include <sstream>

#include "output/form_parts.h"
#include "output/output_settings.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// Mode 0 keeps the case, 1 lowers it, and the other modes tried, 2, 7 and -1, raise it. A doubled
// backslash leaves a single one, while one at the end of the text goes altogether. The sharp s,
// \xDF, stays the same letter in mode 2 and changes only its code page.
TEST(ConsoleOutput, ConvertText) {
  struct Case {
    std::int32_t mode;
    std::string input;
    std::string want;
  } cases[] = {
      {1, "Foo Bar", "foo bar"},
      {2, "Foo Bar", "FOO BAR"},
      {0, "Foo Bar", "Foo Bar"},
      {7, "mIxEd", "MIXED"},
      {-1, "mIxEd", "MIXED"},
      // Escaping backslashes go unless the mode is 0.
      {1, "Guns N\\' Roses", "guns n' roses"},
      {2, "a\\\\b", "A\\B"},
      {1, "end\\", "end"},
      {1, "\\", ""},
      {0, "Guns N\\' Roses\\", "Guns N\\' Roses\\"},
      // Windows-1252 umlauts end in their code page 850 forms.
      {1, "\xC4\xD6\xDC", "\x84\x94\x81"},
      {2, "\xE4\xF6\xFC", "\x8E\x99\x9A"},
      {0, "\xC4\xE4", "\x8E\x84"},
      {1, "\xC9t\xC9", "\x82t\x82"},
      {2, "\xDF", "\xE1"},
  };
  for (const Case& c : cases) {
    // Compared as hex so that bytes beyond ASCII can be read in a failure message.
    EXPECT_EQ(hex(convertText(c.input, c.mode)), hex(c.want))
        << "mode " << c.mode << " " << c.input;
  }
}

// In "%%a" the two percent signs are used up together, so the a after them is plain text. An
// unknown escape such as "%x" and a lone "%" at the end vanish.
TEST(ConsoleOutput, ExpandPattern) {
  struct Case {
    const char* pattern;
    const char* want;
  } cases[] = {
      {"%t  %a -- %s", "14:05  foo -- bar"},
      {"%T|%A|%S", "14:05|foo|bar"},
      {"100%%", "100%"},
      {"%x%a", "foo"},
      {"%a - %s%", "foo - bar"},
      {"%", ""},
      {"", ""},
      {"plain", "plain"},
      {"%%a", "%a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expandPattern(c.pattern, "14:05", "foo", "bar"), c.want) << c.pattern;
  }
  // The artist holds "%s" and the title "%t"; both must come out as they are, since only the
  // pattern is scanned.
  EXPECT_EQ(expandPattern("%a/%s", "t", "x%sy", "%t"), "x%sy/%t")
      << "inserted values are not expanded";
}

// The rows use the default pattern, which applies only when artist and title are both non-empty
// after conversion. A backslash as artist is therefore dropped in mode 1, time included, but kept
// in mode 0.
TEST(ConsoleOutput, FormatEntry) {
  struct Case {
    std::int32_t mode;
    PlaylistEntry entry;
    std::string want;
  } cases[] = {
      {1, {"14:05", "Foo", "Bar"}, "14:05  foo -- bar"},
      {2, {"14:05", "Foo", "Bar"}, "14:05  FOO -- BAR"},
      {1, {"14:05", "", "Only Title"}, "only title"},
      {1, {"14:05", "Only Artist", ""}, "only artist"},
      {1, {"14:05", "", ""}, ""},
      {1, {"14:05", "\\", "Song"}, "song"},
      {0, {"14:05", "\\", "Song"}, "14:05  \\ -- Song"},
      // The time is printed as it is stored.
      {1, {"Am \xC4 \\x", "A", "B"}, "Am \xC4 \\x  a -- b"},
  };
  for (const Case& c : cases) {
    OutputSettings settings;
    settings.convertMode = c.mode;
    EXPECT_EQ(formatEntry(settings, c.entry), c.want) << c.entry.artist << "/" << c.entry.title;
  }
}

TEST(ConsoleOutput, RecentEntriesNewestFirstWithSeparatorsOnly) {
  TempDir dir;
  PlaylistStore store(dir.path());
  // The number of the entry is both its time and part of its artist, so the order can be read from
  // the output. The default mode turns "A5" into "a5".
  for (int i = 1; i <= 5; ++i) store.add(std::to_string(i), "A" + std::to_string(i), "S");
  OutputSettings settings;
  // Without the title line the output is the entries alone, which shows that no line end follows
  // the last.
  settings.showTitle = false;
  settings.linePattern = "%t %a";
  const ScrapeReport report{"title", ScrapeOutcome::ok};
  struct Case {
    std::uint32_t itemCount;
    const char* want;
  } cases[] = {
      {3, "5 a5\n4 a4\n3 a3"},
      {1, "5 a5"},
      {0, ""},
      {5, "5 a5\n4 a4\n3 a3\n2 a2\n1 a1"},
      {4294967295u, "5 a5\n4 a4\n3 a3\n2 a2\n1 a1"},
  };
  for (const Case& c : cases) {
    // With 4294967295 the end of the store, not the count, must stop the walk.
    settings.itemCount = c.itemCount;
    std::ostringstream out;
    kConsoleFormat.report(out, settings, report, store);
    EXPECT_EQ(out.str(), c.want) << c.itemCount;
  }
  // A path of its own gives a store without the five entries above.
  PlaylistStore empty(dir.file("none"));
  std::ostringstream out;
  kConsoleFormat.report(out, settings, report, empty);
  EXPECT_EQ(out.str(), "");
}

TEST(ConsoleOutput, ListLinesOldestFirstUnconvertedButInOemCodePage) {
  TempDir dir;
  PlaylistStore store(dir.path());
  OutputSettings settings;
  // An empty store must print nothing, not even a line end.
  std::ostringstream none;
  kConsoleFormat.list(none, settings, store);
  EXPECT_EQ(none.str(), "");
  store.add("10:00", "Guns N\\' Roses", "Paradise");
  store.add("10:04", "M\xC4NNER", "");
  store.add("", "", "");
  // Set to values that would visibly change the lines if `list` used them.
  settings.convertMode = 2;
  settings.linePattern = "ignored";
  std::ostringstream out;
  kConsoleFormat.list(out, settings, store);
  EXPECT_EQ(out.str(),
            "10:00 ** Guns N\\' Roses ** Paradise\n"
            "10:04 ** M\x8ENNER ** \n"
            " **  ** \n");
}

}  // namespace
