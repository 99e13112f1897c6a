/*
 * Checks the utf8 form from the bottom up: single texts first, then whole lines through the
 * pattern, then the report and the list as the form table gives them. Inputs are Windows-1252
 * bytes with character references, and the expected values are UTF-8. The fixture is built anew
 * for each test, so the case mode is 1 (lower case) until a test changes it. One test takes the
 * iconv program as an independent converter and is skipped where that is missing.
 */
#include "output/utf8_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "output/output_forms.h"
#include "output/output_settings.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "text/station_text.h"

namespace {

class Utf8OutputTest : public ::testing::Test {
 protected:
  OutputSettings settings;
};

// In mode 1 a raw backslash is dropped, so \&amp; gives a bare ampersand, while a backslash that
// comes from &#92; stays; mode 0 keeps the raw one too. &#xDF; stays as it is in upper case,
// because a simple mapping gives one character for one and sharp s has no such partner. A known
// reference is decoded even without its semicolon, as the &amp at the end of a row shows.
TEST_F(Utf8OutputTest, ArtistAndTitleAreDecodedThenConvertedThenUtf8) {
  struct {
    std::int32_t mode;
    const char* input;
    const char* want;
  } cases[] = {
      {1, "Bj\xF6rn K\xE4ssler", "bj\xC3\xB6rn k\xC3\xA4ssler"},
      {2, "Bj\xF6rn K\xE4ssler", "BJ\xC3\x96RN K\xC3\x84SSLER"},
      {0, "Bj\xF6rn K\xE4ssler", "Bj\xC3\xB6rn K\xC3\xA4ssler"},
      // Decoded before the case conversion: upper case never sees "&amp;".
      {2, "Kay &amp; Friends", "KAY & FRIENDS"},
      {1, "Kay &amp; Friends", "kay & friends"},
      {0, "Kay &amp; Friends", "Kay & Friends"},
      {2, "Caf&eacute; &Eacute;lodie", "CAF\xC3\x89 \xC3\x89LODIE"},
      {1, "&Scaron;koda &#x160;", "\xC5\xA1koda \xC5\xA1"},
      {2, "&scaron;koda &oelig;", "\xC5\xA0KODA \xC5\x92"},
      {0, "&ldquo;Hi&rdquo; &ndash; &euro;5",
       "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\x93 \xE2\x82\xAC"
       "5"},
      // Characters outside Windows-1252 by Unicode's simple case mapping;
      // references kept as written are text like any other.
      {2, "&#x263a; &alpha; &#x436; AT&T &bogus;", "\u263A \u0391 \u0416 AT&T &BOGUS;"},
      {1, "&Alpha; &#x10400; &amp", "\u03B1 \U00010428 &"},
      {2, "&#x1E9E; &#xDF;", "\u1E9E \u00DF"},
      // The backslash rule works on the text as read: a backslash written as a
      // reference is a backslash.
      {1, "Guns N\\' Roses", "guns n' roses"},
      {0, "Guns N\\' Roses", "Guns N\\' Roses"},
      {1, "&#92;&#39;x&#92;", "\\'x\\"},
      {2, "AC&#92;DC", "AC\\DC"},
      {1, "\\&amp;", "&"},
      // A byte Windows-1252 leaves unassigned is its C1 control.
      {1,
       "a\x81"
       "b",
       "a\xC2\x81"
       "b"},
      {2, "\xFF", "\xC5\xB8"},
  };
  for (const auto& c : cases) {
    // Controls are kept here so that the row with byte 0x81 can show its C1 control as C2 81;
    // replaced, it would read U+FFFD.
    EXPECT_EQ(hex(convertTextUtf8(c.input, c.mode, ControlCharacters::kept)), hex(c.want))
        << "mode " << c.mode << " " << c.input;
  }
}

// What glibc's iconv makes of a UTF-8 file in Windows-1252, or "?" when it fails.
std::string iconvUtf8ToAnsi(const std::string& file) {
  return shellOutput("iconv -f UTF-8 -t CP1252 " + file + " 2>/dev/null").value_or("?");
}

// Only the control characters themselves are replaced: in the first row ESC and BEL become U+FFFD
// and the "]0;owned" between them is printed as plain text, no longer a command to the terminal.
// Numeric references from 128 to 159 are read as Windows-1252 bytes, so &#133; is the ellipsis
// U+2026, while &#157; has no character there and is replaced. The tab is the one control that
// stays.
TEST_F(Utf8OutputTest, ControlCharactersFromThePageOrStoreNeverReachTheTerminal) {
  struct {
    const char* input;
    const char* shown;  // ControlCharacters::replaced
  } cases[] = {
      {"&#27;]0;owned&#7;", "\uFFFD]0;owned\uFFFD"},
      {"two&#10;lines&#13;", "two\uFFFDlines\uFFFD"},
      {"raw\x1B[2J\x7F", "raw\uFFFD[2J\uFFFD"},
      // The bytes Windows-1252 leaves unassigned are C1 controls; U+009D is OSC.
      {"\x81\x8D\x8F\x90\x9D", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"&#x9D;&#157;&#133;&#x85;", "\uFFFD\uFFFD\u2026\u2026"},
      {"tab\tstays", "tab\tstays"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(convertTextUtf8(c.input, 0, ControlCharacters::replaced)), hex(c.shown))
        << c.input;
    // Artists and titles of entries go through convertTextUtf8, page titles and list fields
    // through utf8Text, so both must replace the same characters.
    EXPECT_EQ(hex(utf8Text(c.input, ControlCharacters::replaced)), hex(c.shown)) << c.input;
  }
}

TEST_F(Utf8OutputTest, EveryHighByteInEveryModeReadsBackThroughIconv) {
  if (std::system("iconv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no iconv";
  std::string assigned;
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    // The five bytes Windows-1252 leaves unassigned would come out as U+FFFD, which iconv cannot
    // write back, and the whole conversion would fail. 123 bytes remain.
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) continue;
    assigned += static_cast<char>(byte);
  }
  TempDir dir;
  for (std::int32_t mode : {0, 1, 2}) {
    const std::string file = dir.file("mode" + std::to_string(mode));
    writeFile(file, convertTextUtf8(assigned, mode, ControlCharacters::replaced));
    // The case conversion on Windows-1252 bytes and the one on the way to UTF-8 must agree. A
    // mapping to a character outside Windows-1252 fails here too, as iconv has no byte for it.
    EXPECT_EQ(hex(iconvUtf8ToAnsi(file)), hex(convertCase(assigned, mode))) << "mode " << mode;
  }
}

TEST_F(Utf8OutputTest, EntriesListLinesAndTitleLine) {
  TempDir dir;
  PlaylistStore store(dir.path());
  store.add("22.12. 00:37", "Bj\xF6rn &amp; K\xE4ssler",
            "\xDC"
            "ber den D\xE4"
            "chern");
  store.add("00:41", "", "Nur &quot;Titel&quot;");
  store.add("00:45", "J\xF6rg\\'s Band", "");
  settings.linePattern = "%t \xE2\x99\xAA %a - %s";

  EXPECT_EQ(formatEntryUtf8(settings, store.entries()[0]),
            "22.12. 00:37 \xE2\x99\xAA bj\xC3\xB6rn & k\xC3\xA4ssler - \xC3\xBC"
            "ber den d\xC3\xA4"
            "chern")
      << "the pattern's own UTF-8 is printed as given";
  // An entry with only an artist or only a title prints just that text: the time, the note sign
  // and the dash of the pattern are all left out.
  EXPECT_EQ(formatEntryUtf8(settings, store.entries()[1]), "nur \"titel\"");
  EXPECT_EQ(formatEntryUtf8(settings, store.entries()[2]), "j\xC3\xB6rg's band");

  const OutputFormat& utf8 = outputFormat(OutputForm::utf8);
  std::ostringstream report;
  settings.itemCount = 2;
  // Two of the three entries are asked for, and they come newest first with no line end after the
  // last. The page title is decoded but keeps its case, although the mode is still 1.
  utf8.report(report, settings, {"Fr\xFChschicht mit J\xF6rg &amp; Ana", ScrapeOutcome::ok}, store);
  EXPECT_EQ(report.str(),
            "Fr\xC3\xBChschicht mit J\xC3\xB6rg & Ana\nj\xC3\xB6rg's band\nnur \"titel\"");
  settings.showTitle = false;
  std::ostringstream noTitle;
  utf8.report(noTitle, settings, {"ignored", ScrapeOutcome::ok}, store);
  EXPECT_EQ(noTitle.str(), "j\xC3\xB6rg's band\nnur \"titel\"");

  // Upper case is set to show that the list ignores it: names keep their case and the backslash in
  // the third entry stays. The itemCount of 2 does not apply either, so all three entries are
  // printed, oldest first, each with a line end.
  settings.convertMode = 2;
  std::ostringstream list;
  utf8.list(list, settings, store);
  EXPECT_EQ(list.str(),
            "22.12. 00:37 ** Bj\xC3\xB6rn & K\xC3\xA4ssler ** \xC3\x9C"
            "ber den D\xC3\xA4"
            "chern\n"
            "00:41 **  ** Nur \"Titel\"\n"
            "00:45 ** J\xC3\xB6rg\\'s Band ** \n");
}

// The pattern as the UTF-8 forms read it: whatever its bytes, valid UTF-8.
TEST_F(Utf8OutputTest, ThePatternIsReadAsUtf8) {
  // In "%x%a%%%s%" the unknown %x goes, %a gives "a", %% gives one percent sign, %s gives "t" and
  // the lone percent sign at the end is dropped, which leaves "a%t". Each byte of a broken
  // sequence becomes a U+FFFD of its own, so the two bytes E2 80 give two.
  struct Case {
    const char* pattern;
    const char* want;
  } cases[] = {
      {"%a\xFF%s", "a\uFFFDt"},
      {"\xC2%a", "\uFFFDa"},
      {"%a \xE2\x80\x93 %s", "a \u2013 t"},
      // An unknown escape drops "%" and the whole character after it.
      {"%a 100%\xC3\xBC!", "a 100!"},
      {"%a%\xFF!", "a!"},
      {"%x%a%%%s%", "a%t"},
      {"%%\xC3\xBC", "%\u00FC"},
      {"\xE2\x80", "\uFFFD\uFFFD"},
      {"%a\t%s", "a\tt"},
  };
  // Artist and title must both be filled, or the entry would be printed without the pattern. They
  // are lower case already, so the default case mode does not change them.
  const PlaylistEntry entry{"t", "a", "t"};
  for (const Case& c : cases) {
    settings.linePattern = c.pattern;
    EXPECT_EQ(hex(formatEntryUtf8(settings, entry)), hex(c.want)) << c.pattern;
  }
}

}  // namespace
