/*
 * Compares the json form's strings, report and list with whole expected outputs. The songs are
 * stored as single-byte text, with ö as 0xF6, and expected back as UTF-8 with JSON escapes, so
 * decoding, case conversion and escaping are checked together. The report and the list are called
 * through kJsonFormat on a PlaylistStore in a temporary directory.
 */
#include "output/json_output.h"

#include <gtest/gtest.h>

#include <sstream>

#include "output/output_settings.h"
#include "tests/support/temp_dir.h"

namespace {

class JsonOutputTest : public ::testing::Test {
 protected:
  OutputSettings settings;
};

// The input with a zero byte is given its length, as a plain literal would end at the zero. U+2027
// and U+202A share the bytes 0xE2 0x80 with the two separators, so they show that the third byte
// decides.
TEST_F(JsonOutputTest, StringsEscapeQuotesBackslashesAndEveryControlCharacter) {
  struct {
    std::string input;
    std::string want;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"\x01\x1F\x7F", "\"\\u0001\\u001F\\u007F\""},
      // The C1 controls, U+0080-U+009F, are escaped too; U+00A0 on is not.
      {"\xC2\x80\xC2\x81\xC2\x9F", "\"\\u0080\\u0081\\u009F\""},
      {"\xC2\xA0\xC3\xBC\xE2\x82\xAC\xF0\x9F\x8E\xB5",
       "\"\xC2\xA0\xC3\xBC\xE2\x82\xAC\xF0\x9F\x8E\xB5\""},
      // The line and paragraph separators, and nothing beside them.
      {"a\u2028b\u2029c\u2027\u202A", "\"a\\u2028b\\u2029c\u2027\u202A\""},
      // The slash and the other printable ASCII stay.
      {"a/b <&> %s", "\"a/b <&> %s\""},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonString(c.input), c.want) << c.input;
}

TEST_F(JsonOutputTest, ReportHoldsTitleStatusAndRecentSongsNewestFirst) {
  TempDir dir;
  PlaylistStore store(dir.path());
  store.add("00:33", "The Quiet Hours", "Slow Motion Caf\xE9");
  // The title is stored with a backslash before each quote. The report drops it, so the one
  // backslash before each quote in the wanted lines is JSON's own escape.
  store.add("00:37", "Bj\xF6rn &amp; K\xE4ssler", "Say \\\"Hi\\\"");
  store.add("00:41", "", "Tab\there");
  // Neither of them applies to JSON.
  settings.linePattern = "%a";
  settings.showTitle = false;

  // Mode 1 wants lower case, 2 upper case and 0 no change, in the songs alone: the run's title
  // keeps its capital F in mode 1. itemCount is an upper limit: 2 leaves out the oldest song, 0
  // gives an empty array, and 4294967295, the largest 32-bit value, gives the three stored.
  struct {
    std::int32_t mode;
    std::uint32_t itemCount;
    std::string title;
    ScrapeOutcome outcome;
    std::string want;
  } cases[] = {
      {1, 2, "Fr\xFChschicht &amp; mehr", ScrapeOutcome::ok,
       "{\"title\": \"Fr\xC3\xBChschicht & mehr\", \"status\": \"ok\", \"songs\": ["
       "{\"time\": \"00:41\", \"artist\": \"\", \"title\": \"tab\\there\"}, "
       "{\"time\": \"00:37\", \"artist\": \"bj\xC3\xB6rn & k\xC3\xA4ssler\", "
       "\"title\": \"say \\\"hi\\\"\"}]}\n"},
      {0, 1, "Vantiro Radio <Connection Failed>", ScrapeOutcome::connectionFailed,
       "{\"title\": \"Vantiro Radio <Connection Failed>\", \"status\": \"connection failed\", "
       "\"songs\": [{\"time\": \"00:41\", \"artist\": \"\", \"title\": \"Tab\\there\"}]}\n"},
      {2, 0, "Vantiro Radio <program exception>", ScrapeOutcome::programException,
       "{\"title\": \"Vantiro Radio <program exception>\", \"status\": \"program exception\", "
       "\"songs\": []}\n"},
      {2, 4294967295u, "", ScrapeOutcome::ok,
       "{\"title\": \"\", \"status\": \"ok\", \"songs\": ["
       "{\"time\": \"00:41\", \"artist\": \"\", \"title\": \"TAB\\tHERE\"}, "
       "{\"time\": \"00:37\", \"artist\": \"BJ\xC3\x96RN & K\xC3\x84SSLER\", "
       "\"title\": \"SAY \\\"HI\\\"\"}, "
       "{\"time\": \"00:33\", \"artist\": \"THE QUIET HOURS\", \"title\": \"SLOW MOTION "
       "CAF\xC3\x89\"}]}\n"},
  };
  for (const auto& c : cases) {
    settings.convertMode = c.mode;
    settings.itemCount = c.itemCount;
    std::ostringstream out;
    kJsonFormat.report(out, settings, {c.title, c.outcome}, store);
    EXPECT_EQ(out.str(), c.want) << "mode " << c.mode << ", " << c.itemCount << " items";
  }

  // A store without entries still gives the songs key, with an empty array.
  PlaylistStore empty(dir.file("none"));
  std::ostringstream out;
  kJsonFormat.report(out, settings, {"Show", ScrapeOutcome::ok}, empty);
  EXPECT_EQ(out.str(), "{\"title\": \"Show\", \"status\": \"ok\", \"songs\": []}\n");
}

TEST_F(JsonOutputTest, ListIsAnArrayOfEverySongOldestFirstWithoutCaseConversion) {
  TempDir dir;
  PlaylistStore store(dir.path());
  std::ostringstream none;
  kJsonFormat.list(none, settings, store);
  EXPECT_EQ(none.str(), "[]\n");

  // The list keeps the stored backslash, so JSON doubles it. Byte 0x80 is the euro sign in
  // Windows-1252; 0x81 has no character there and comes out as the control U+0081.
  store.add("00:33", "Guns N\\' Roses", "M\xC4NNER \x80 \x81");
  store.add("", "", "");
  // Upper case is asked for, yet the small letters of the artist must stay.
  settings.convertMode = 2;
  std::ostringstream out;
  kJsonFormat.list(out, settings, store);
  EXPECT_EQ(out.str(),
            "[{\"time\": \"00:33\", \"artist\": \"Guns N\\\\' Roses\", "
            "\"title\": \"M\xC3\x84NNER \xE2\x82\xAC \\u0081\"}, "
            "{\"time\": \"\", \"artist\": \"\", \"title\": \"\"}]\n");
}

}  // namespace
