#include "text/character_references.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/hex_bytes.h"
#include "tests/support/run_process.h"
#include "text/station_text.h"
#include "text/unicode_text.h"

namespace {

// The text with its references decoded, in UTF-8, as the UTF-8 forms read it.
std::string decodedUtf8(const std::string& text) { return utf8Text(text, ControlCharacters::kept); }

std::string utf8Of(const std::u32string& points) {
  std::string utf8;
  for (const char32_t point : points) appendUtf8(utf8, point);
  return utf8;
}

TEST(CharacterReferences, DecodesEveryValidReferenceAndKeepsTheRest) {
  struct {
    const char* input;
    const char* want;
  } cases[] = {
      // The XML names.
      {"DJ Kay &amp; Friends", "DJ Kay & Friends"},
      {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
      // HTML 4's Latin-1 names, first, last and in between.
      {"&nbsp;|&iexcl;|&Auml;|&szlig;|&eacute;|&yuml;",
       "\u00A0|\u00A1|\u00C4|\u00DF|\u00E9|\u00FF"},
      {"Fr&uuml;hschicht mit J&ouml;rg", "Fr\u00FChschicht mit J\u00F6rg"},
      // The names of the characters at Windows-1252's 0x80-0x9F.
      {"&euro;&sbquo;&ldquo;x&rdquo;&ndash;&mdash;&hellip;&trade;",
       "\u20AC\u201A\u201Cx\u201D\u2013\u2014\u2026\u2122"},
      // Names and numbers outside Windows-1252, and a name of two characters.
      {"&#x263A; &#9731; &alpha; &hearts; &Omega;", "\u263A \u2603 \u03B1 \u2665 \u03A9"},
      {"&NotEqualTilde;|&#x1F3B5;|&#128512;", "\u2242\u0338|\U0001F3B5|\U0001F600"},
      // Numeric references, decimal and hexadecimal, with leading zeros.
      {"&#38;|&#x26;|&#X26;|&#0000233;|&#xe9;|&#xE9;", "&|&|&|\u00E9|\u00E9|\u00E9"},
      {"&#8364;|&#x2013;|&#x178;|&#1;|&#127;", "\u20AC|\u2013|\u0178|\x01|\x7F"},
      // 128-159 are read as Windows-1252's characters of that byte.
      {"&#150;|&#x80;|&#x81;", "\u2013|\u20AC|\u0081"},
      // No character: zero, surrogates, beyond U+10FFFF.
      {"&#0;|&#xD800;|&#57343;|&#x110000;|&#99999999999999999999;",
       "\uFFFD|\uFFFD|\uFFFD|\uFFFD|\uFFFD"},
      // Without the ";", as a browser reads text: the legacy names, and the
      // longest of them that starts the letters; numbers.
      {"simon &amp garfunkel", "simon & garfunkel"},
      {"&amp|&AMP|&eacute|&Eacute|&copy|&frac34|&sup1|&sup2",
       "&|&|\u00E9|\u00C9|\u00A9|\u00BE|\u00B9|\u00B2"},
      {"&ampx &notit; &notin; &notin x", "&x \u00ACit; \u2209 \u00ACin x"},
      {"&#38a &#x26g &#233 &#xe9x", "&a &g \u00E9 \u00E9x"},
      {"&amp", "&"},
      // Not references: names that need their ";", unknown or wrongly cased
      // names, no digits.
      {"AT&T &hearts &Abreve x &bogus; &Amp; &#; &#x; &#xG; &; & ;",
       "AT&T &hearts &Abreve x &bogus; &Amp; &#; &#x; &#xG; &; & ;"},
      {"&AMP;", "&"},
      {"&", "&"},
      {"x&", "x&"},
      {"&#", "&#"},
      // One pass, and a kept "&" does not hide the reference after it.
      {"&amp;amp;", "&amp;"},
      {"&&amp;", "&&"},
      {"&amp;&amp;", "&&"},
      {"&#38;#38;", "&#38;"},
      {"", ""},
      {"no references at all", "no references at all"},
      // Bytes that are no reference are their Windows-1252 characters; the
      // unassigned ones their C1 controls.
      {"Guns N\\' Roses \xC4\x80\x81\x9D", "Guns N\\' Roses \u00C4\u20AC\u0081\u009D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(decodedUtf8(c.input)), hex(c.want)) << c.input;
  }
}

TEST(CharacterReferences, AReferenceGivesItsCharactersAndWhereItEnds) {
  struct Case {
    const char* text;
    std::size_t amp;
    std::size_t end;  // 0: not decodable
    char32_t first;
    char32_t second;
  } cases[] = {
      {"&amp;", 0, 5, U'&', 0},
      {"x&eacute;y", 1, 9, 0xE9, 0},
      {"&NotEqualTilde;", 0, 15, 0x2242, 0x0338},
      {"&#x1F3B5;!", 0, 9, 0x1F3B5, 0},
      {"&#150;", 0, 6, 0x2013, 0},
      {"&#0;", 0, 4, kReplacementCharacter, 0},
      {"&amp", 0, 4, U'&', 0},
      {"&amp;", 0, 5, U'&', 0},
      {"&notit;", 0, 4, 0xAC, 0},
      {"&#38", 0, 4, U'&', 0},
      {"&#x263Ax", 0, 7, 0x263A, 0},
      {"&hearts", 0, 0, 0, 0},
      {"&bogus;", 0, 0, 0, 0},
      {"&#x;", 0, 0, 0, 0},
      {"&#;", 0, 0, 0, 0},
      {"a & b", 2, 0, 0, 0},
      {"&", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    char32_t first = 1;
    char32_t second = 1;
    EXPECT_EQ(decodeReferenceAt(c.text, c.amp, first, second), c.end) << c.text;
    if (c.end != 0) {
      EXPECT_EQ(first, c.first) << c.text;
      EXPECT_EQ(second, c.second) << c.text;
    }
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

TEST(CharacterReferences, EveryHighByteAndItsNumericReferenceGiveItsCharacter) {
  if (std::system("iconv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no iconv";
  int checked = 0;
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    const unsigned long point = iconvCodePoint(byte);
    if (point == 0) continue;
    char decimal[32];
    char hexadecimal[32];
    std::snprintf(decimal, sizeof decimal, "&#%lu;", point);
    std::snprintf(hexadecimal, sizeof hexadecimal, "&#x%lX;", point);
    const std::string want = utf8Of(std::u32string(1, static_cast<char32_t>(point)));
    EXPECT_EQ(decodedUtf8(decimal), want) << decimal;
    EXPECT_EQ(decodedUtf8(hexadecimal), want) << hexadecimal;
    EXPECT_EQ(decodedUtf8(std::string(1, static_cast<char>(byte))), want) << byte;
    ++checked;
  }
  EXPECT_EQ(checked, 123) << "Windows-1252 assigns all but five of 0x80-0xFF";
}

// HTML 4's names as Python's standard library lists them (html.entities), each
// with its character's code point in the HTML list (which moved "lang" and
// "rang") and its Windows-1252 byte in hex, or "-" when Windows-1252 lacks the
// character: an account of the names that does not come from this program. Those Windows-1252 has
// give the character of that byte, as they always did; the others now give their own character too.
TEST(CharacterReferences, EveryHtml4NameDecodesToItsCharacterWhetherWindows1252HasItOrNot) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::optional<std::string> names = shellOutput(
      "python3 -c 'import html.entities as e\n"
      "for n in sorted(e.name2codepoint):\n"
      "    c = e.html5[n + \";\"]\n"
      "    try: print(n, \"%x\" % ord(c), c.encode(\"cp1252\").hex())\n"
      "    except UnicodeEncodeError: print(n, \"%x\" % ord(c), \"-\")'");
  ASSERT_TRUE(names.has_value());
  std::istringstream lines(*names);
  std::string name;
  std::string point;
  std::string byte;
  int decoded = 0;
  int kept = 0;
  while (lines >> name >> point >> byte) {
    const std::string reference = "&" + name + ";";
    const std::string want =
        utf8Of(std::u32string(1, static_cast<char32_t>(std::stoul(point, nullptr, 16))));
    EXPECT_EQ(decodedUtf8(reference), want) << reference;
    if (byte == "-") {
      ++kept;
    } else {
      EXPECT_EQ(decodedUtf8(std::string(1, static_cast<char>(std::stoul(byte, nullptr, 16)))), want)
          << reference;
      ++decoded;
    }
  }
  // HTML 4 has 252 names; 125 of their characters are in Windows-1252.
  EXPECT_EQ(decoded, 125);
  EXPECT_EQ(kept, 127);
}

// Every name of the HTML list as Python's standard library holds it
// (html.entities.html5), with the code points it stands for in hex.
TEST(CharacterReferences, EveryNameOfTheHtmlListDecodesToItsCharacters) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::optional<std::string> names = shellOutput(
      "python3 -c 'import html.entities as e\n"
      "for n, t in sorted(e.html5.items()):\n"
      "    print(n, \",\".join(\"%x\" % ord(c) for c in t))'");
  ASSERT_TRUE(names.has_value());
  std::istringstream lines(*names);
  std::string name;
  std::string points;
  int withSemicolon = 0;
  int without = 0;
  while (lines >> name >> points) {
    const std::string reference = "&" + name;
    std::u32string want;
    std::istringstream each(points);
    for (std::string point; std::getline(each, point, ',');) {
      want.push_back(static_cast<char32_t>(std::stoul(point, nullptr, 16)));
    }
    if (name.back() == ';') {
      EXPECT_EQ(decodedUtf8(reference), utf8Of(want)) << reference;
      ++withSemicolon;
    } else {
      // The list names it without ";" too: a letter after it does not hide it.
      EXPECT_EQ(decodedUtf8(reference + "x"), utf8Of(want) + "x") << reference;
      ++without;
    }
  }
  EXPECT_EQ(withSemicolon, 2125) << "the HTML list names 2125 references with their \";\"";
  EXPECT_EQ(without, 106) << "and 106 of them without it";
}

}  // namespace
