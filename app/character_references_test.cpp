#include "app/character_references.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/run_process.h"

namespace {

TEST(CharacterReferences, DecodesWhatWindows1252HasAndKeepsTheRest) {
  struct {
    const char* input;
    const char* want;
  } cases[] = {
      // The XML names.
      {"DJ Kay &amp; Friends", "DJ Kay & Friends"},
      {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
      // HTML 4's Latin-1 names, first, last and in between.
      {"&nbsp;|&iexcl;|&Auml;|&szlig;|&eacute;|&yuml;", "\xA0|\xA1|\xC4|\xDF|\xE9|\xFF"},
      {"Fr&uuml;hschicht mit J&ouml;rg", "Fr\xFChschicht mit J\xF6rg"},
      // The names of the characters at 0x80-0x9F.
      {"&euro;&sbquo;&ldquo;x&rdquo;&ndash;&mdash;&hellip;&trade;",
       "\x80\x82\x93x\x94\x96\x97\x85\x99"},
      {"&Scaron;&scaron;&OElig;&oelig;&Zcaron;&zcaron;&Yuml;&fnof;",
       "\x8A\x9A\x8C\x9C\x8E\x9E\x9F\x83"},
      // Numeric references, decimal and hexadecimal, with leading zeros.
      {"&#38;|&#x26;|&#X26;|&#0000233;|&#xe9;|&#xE9;", "&|&|&|\xE9|\xE9|\xE9"},
      {"&#8364;|&#x2013;|&#x178;|&#1;|&#127;", "\x80|\x96|\x9F|\x01|\x7F"},
      // 128-159 are read as Windows-1252's bytes of that number.
      {"&#150;|&#x80;|&#x81;", "\x96|\x80|\x81"},
      // Characters that Windows-1252 lacks stay as written.
      {"&#x263A; &#9731; &alpha; &hearts; &#0; &#x110000; &#99999999999999999999;",
       "&#x263A; &#9731; &alpha; &hearts; &#0; &#x110000; &#99999999999999999999;"},
      // Not well formed: no ";", unknown or wrongly cased names, empty or bad numbers.
      {"AT&T &amp &amp x; &AMP; &Amp; &#; &#x; &#12a; &#xG; &; & ;",
       "AT&T &amp &amp x; &AMP; &Amp; &#; &#x; &#12a; &#xG; &; & ;"},
      {"&", "&"},
      {"x&", "x&"},
      {"&amp", "&amp"},
      {"&#", "&#"},
      // One pass, and a kept "&" does not hide the reference after it.
      {"&amp;amp;", "&amp;"},
      {"&&amp;", "&&"},
      {"&amp;&amp;", "&&"},
      {"&#38;#38;", "&#38;"},
      {"", ""},
      {"no references at all", "no references at all"},
      // Bytes that are no reference pass through, the station's backslashes too.
      {"Guns N\\' Roses \xC4\x80\x81", "Guns N\\' Roses \xC4\x80\x81"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeCharacterReferences(c.input), c.want) << c.input;
  }
}

// The Unicode code point of one Windows-1252 byte as glibc's iconv says, or 0
// when it rejects the byte.
unsigned long iconvCodePoint(unsigned byte) {
  char command[96];
  std::snprintf(command, sizeof command,
                "printf '\\%03o' | iconv -f CP1252 -t UTF-32BE 2>/dev/null", byte);
  const std::optional<std::string> out = shellOutput(command);
  if (!out || out->size() != 4) return 0;
  unsigned long point = 0;
  for (const char c : *out) point = (point << 8) | static_cast<unsigned char>(c);
  return point;
}

TEST(CharacterReferences, NumericReferenceOfEveryHighCharacterGivesItsByte) {
  if (std::system("iconv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no iconv";
  int checked = 0;
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    const unsigned long point = iconvCodePoint(byte);
    if (point == 0) continue;
    char decimal[32];
    char hexadecimal[32];
    std::snprintf(decimal, sizeof decimal, "&#%lu;", point);
    std::snprintf(hexadecimal, sizeof hexadecimal, "&#x%lX;", point);
    const std::string want(1, static_cast<char>(byte));
    EXPECT_EQ(decodeCharacterReferences(decimal), want) << decimal;
    EXPECT_EQ(decodeCharacterReferences(hexadecimal), want) << hexadecimal;
    ++checked;
  }
  EXPECT_EQ(checked, 123) << "Windows-1252 assigns all but five of 0x80-0xFF";
}

// HTML 4's names as Python's standard library lists them (html.entities), each
// with its Windows-1252 byte in hex, or "-" when Windows-1252 lacks the
// character: an account of the names that does not come from this program.
TEST(CharacterReferences, EveryHtml4NameDecodesExactlyWhenWindows1252HasItsCharacter) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::optional<std::string> names = shellOutput(
      "python3 -c 'import html.entities as e\n"
      "for n, c in sorted(e.name2codepoint.items()):\n"
      "    try: print(n, chr(c).encode(\"cp1252\").hex())\n"
      "    except UnicodeEncodeError: print(n, \"-\")'");
  ASSERT_TRUE(names.has_value());
  std::istringstream lines(*names);
  std::string name;
  std::string byte;
  int decoded = 0;
  int kept = 0;
  while (lines >> name >> byte) {
    const std::string reference = "&" + name + ";";
    if (byte == "-") {
      EXPECT_EQ(decodeCharacterReferences(reference), reference) << reference;
      ++kept;
    } else {
      const std::string want(1, static_cast<char>(std::stoul(byte, nullptr, 16)));
      EXPECT_EQ(decodeCharacterReferences(reference), want) << reference;
      ++decoded;
    }
  }
  // HTML 4 has 252 names; 125 of their characters are in Windows-1252.
  EXPECT_EQ(decoded, 125);
  EXPECT_EQ(kept, 127);
}

}  // namespace
