/*
 * Checks the waybar form's escaping and class names, the quoting of CSV fields, and the whole JSON
 * line of a waybar report. The report tests fetch the form from the form table and run it on a
 * store in a temporary directory, so an entry passes through the pattern, the escaping and the
 * JSON quoting as it does in a real run.
 */
#include "output/waybar_output.h"

#include <gtest/gtest.h>

#include <sstream>

#include "output/csv_output.h"
#include "output/output_forms.h"
#include "output/output_settings.h"
#include "store/playlist_store.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(WaybarOutput, PangoEscapesAndStatusClasses) {
  // Text is escaped as it stands: an &amp; already in it becomes &amp;amp;, so a text must go
  // through the escaping just once.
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

// A comma, a quote, a line feed or a carriage return makes a field quoted, and quotes inside are
// doubled. An empty field stays bare, and bytes above ASCII need no quotes.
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

class WaybarReportTest : public ::testing::Test {
 protected:
  std::string report(const std::string& title) {
    std::ostringstream out;
    outputFormat(OutputForm::waybar).report(out, settings, {title, ScrapeOutcome::ok}, store);
    return out.str();
  }
  // Must stay before the store, which is built from its path; members are made in this order and
  // destroyed in reverse.
  TempDir dir;
  PlaylistStore store{dir.path()};
  OutputSettings settings;
};

// What the bar shows when the newest song prints as nothing, or showitems
// asks for none: never an empty text while there is a title, never a tooltip
// that ends in a line end.
TEST_F(WaybarReportTest, TheTextIsNeverEmptyWhileThereIsSomethingToShow) {
  store.add("07:00", "Older", "Song");
  // With neither artist nor title this newest entry prints as nothing, so the text falls back to
  // the page title. An itemCount of 3 still reaches the older song for the tooltip; an itemCount
  // of 1 covers only this entry and leaves the title alone there. The empty pattern makes the
  // older song print as nothing too.
  store.add("07:04", "", "");
  struct Case {
    const char* pattern;
    std::uint32_t itemCount;
    bool showTitle;
    const char* title;
    const char* want;
  } cases[] = {
      {"%a - %s", 3, true, "Show",
       "{\"text\": \"Show\", \"tooltip\": \"Show\\nolder - song\", \"class\": \"ok\", \"alt\": "
       "\"ok\"}\n"},
      {"%a - %s", 1, true, "Show",
       "{\"text\": \"Show\", \"tooltip\": \"Show\", \"class\": \"ok\", \"alt\": \"ok\"}\n"},
      {"%a - %s", 1, false, "",
       "{\"text\": \"\", \"tooltip\": \"\", \"class\": \"ok\", \"alt\": \"ok\"}\n"},
      {"", 3, true, "Show",
       "{\"text\": \"Show\", \"tooltip\": \"Show\", \"class\": \"ok\", \"alt\": \"ok\"}\n"},
  };
  for (const Case& c : cases) {
    settings.linePattern = c.pattern;
    settings.itemCount = c.itemCount;
    settings.showTitle = c.showTitle;
    EXPECT_EQ(report(c.title), c.want) << c.pattern << " " << c.itemCount;
  }
  // With showitems 0 the newest song is still the text.
  store.add("07:08", "New", "Song");
  settings.linePattern = "%a - %s";
  settings.itemCount = 0;
  settings.showTitle = true;
  EXPECT_EQ(report("Show"),
            "{\"text\": \"new - song\", \"tooltip\": \"Show\", \"class\": \"ok\", \"alt\": "
            "\"ok\"}\n");
}

}  // namespace
