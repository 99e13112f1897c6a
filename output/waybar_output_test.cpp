#include "output/waybar_output.h"

#include <gtest/gtest.h>

#include "output/csv_output.h"

namespace {

TEST(WaybarOutput, PangoEscapesAndStatusClasses) {
  EXPECT_EQ(pangoEscaped("Tom & Jerry's <b>\"Theme\"</b> &amp;"),
            "Tom &amp; Jerry&#39;s &lt;b&gt;&quot;Theme&quot;&lt;/b&gt; &amp;amp;");
  EXPECT_EQ(pangoEscaped("\xC3\xA9\xE2\x80\xA6"), "\xC3\xA9\xE2\x80\xA6");
  struct Case {
    ScrapeOutcome outcome;
    const char* name;
  } cases[] = {
      {ScrapeOutcome::ok, "ok"},
      {ScrapeOutcome::connectionFailed, "connection-failed"},
      {ScrapeOutcome::programException, "program-exception"},
      {ScrapeOutcome::badAnswer, "bad-answer"},
      {ScrapeOutcome::unrecognisedPage, "unrecognised-page"},
  };
  for (const Case& c : cases) EXPECT_EQ(statusClass(c.outcome), c.name) << c.name;
}

TEST(CsvOutput, FieldsAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"caf\xC3\xA9 'x' <y>", "caf\xC3\xA9 'x' <y>"},
  };
  for (const Case& c : cases) EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

}  // namespace
