/*
 * Checks the import's three text helpers against tables of input and expected result, with no
 * database or file involved. A failing case prints its input, and the rest of the table still
 * runs.
 */
#include "history/history_import.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(HistoryImport, ReadsTheStartsThatHistoryCsvWrites) {
  // The first three texts name one instant in three zones, so an offset applied with the wrong
  // sign shows up. The 1900 and 1899 cases lie one second apart, on either side of the earliest
  // instant accepted.
  struct {
    const char* text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"2026-12-22T00:41:00+01:00", 1797896460},
      {"2026-12-21T23:41:00+00:00", 1797896460},
      {"2026-12-21T18:11:00-05:30", 1797896460},
      {"1900-01-01T00:00:00+00:00", -2208988800},
      {"1899-12-31T23:59:59+00:00", std::nullopt},
      {"2026-02-30T10:00:00+01:00", std::nullopt},
      {"2026-12-22 00:41:00+01:00", std::nullopt},
      {"2026-12-22T00:41+01:00", std::nullopt},
      {"2026-12-22T24:00:00+01:00", std::nullopt},
      {"2026-12-22T00:41:00Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(instantOfIsoText(c.text), c.want) << c.text;
}

TEST(HistoryImport, SplitsARecordAsTheCsvFormQuotesIt) {
  using Fields = std::vector<std::string>;
  // The last three break the quoting in each way the parser refuses: never closed, text after the
  // closing quote, and a quote inside a plain field.
  struct {
    const char* record;
    std::optional<Fields> want;
  } cases[] = {
      {"a,b,,d", Fields{"a", "b", "", "d"}},
      {"", Fields{""}},
      {"\"x, y\",\"say \"\"hi\"\"\",z", Fields{"x, y", "say \"hi\"", "z"}},
      {"\"\",a", Fields{"", "a"}},
      {"\"open,a", std::nullopt},
      {"\"closed\"x,a", std::nullopt},
      {"in\"side,a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(csvFields(c.record), c.want) << c.record;
}

TEST(HistoryImport, WritesTextBackInTheStationsBytes) {
  // The last two belong together: a cut sequence is refused, while a replacement character really
  // present in the text is kept as a reference.
  struct {
    const char* utf8;
    std::optional<std::string> want;
  } cases[] = {
      {"Plain", "Plain"},
      {"Bj\xC3\xB6rn K\xC3\xA4ssler", "Bj\xF6rn K\xE4ssler"},
      {"\xE2\x82\xAC and \xE2\x80\x9Cquotes\xE2\x80\x9D", "\x80 and \x93quotes\x94"},
      {"DJ Kay & Friends", "DJ Kay &amp; Friends"},
      {"smile \xE2\x98\xBA", "smile &#x263A;"},
      {"bad \xC3", std::nullopt},
      {"replaced \xEF\xBF\xBD", "replaced &#xFFFD;"},
  };
  for (const auto& c : cases) EXPECT_EQ(stationBytesOf(c.utf8), c.want) << c.utf8;
}

}  // namespace
