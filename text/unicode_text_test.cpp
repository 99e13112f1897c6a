#include "text/unicode_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cwchar>

#include "tests/support/hex_bytes.h"

namespace {

TEST(UnicodeText, Utf8BytesOfCodePointsAndBack) {
  struct Case {
    char32_t point;
    const char* bytes;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x263A, "\xE2\x98\xBA"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x1F3B5, "\xF0\x9F\x8E\xB5"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string text;
    appendUtf8(text, c.point);
    EXPECT_EQ(hex(text), hex(c.bytes)) << std::hex << c.point;
    std::size_t length = 0;
    EXPECT_EQ(codePointAt(text, 0, length), c.point) << std::hex << c.point;
    EXPECT_EQ(length, text.size()) << std::hex << c.point;
  }
  // No character: written as U+FFFD.
  for (const char32_t point : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string text;
    appendUtf8(text, point);
    EXPECT_EQ(hex(text), hex("\xEF\xBF\xBD")) << std::hex << point;
  }
}

TEST(UnicodeText, InvalidUtf8IsOneReplacementByteAtATime) {
  const char* const invalid[] = {
      "\x80",
      "\xBF",
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\x80\x80",
      "\xED\xA0\x80",
      "\xF0\x80\x80\x80",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\xFF",
      "\xC3",
      "\xE2\x98",
      "\xC3\x41",
  };
  for (const char* text : invalid) {
    std::size_t length = 0;
    EXPECT_EQ(codePointAt(text, 0, length), kReplacementCharacter) << hex(text);
    EXPECT_EQ(length, 1u) << hex(text);
  }
}

TEST(UnicodeText, CaseWidthAndControlsByTheUnicodeTables) {
  struct Case {
    char32_t point;
    char32_t lower;
    char32_t upper;
    int columns;
    bool control;
  } cases[] = {
      {'A', 'a', 'A', 1, false},
      {0x0391, 0x03B1, 0x0391, 1, false},     // Greek capital alpha
      {0x0436, 0x0436, 0x0416, 1, false},     // Cyrillic small zhe
      {0x10400, 0x10428, 0x10400, 1, false},  // Deseret, beyond the first plane
      {0x00DF, 0x00DF, 0x00DF, 1, false},     // sharp s: no simple upper case
      {0x0308, 0x0308, 0x0308, 0, false},     // combining diaeresis
      {0x20DD, 0x20DD, 0x20DD, 0, false},     // combining enclosing circle
      {0x200B, 0x200B, 0x200B, 0, false},     // zero width space (a format character)
      {0x00AD, 0x00AD, 0x00AD, 1, false},     // soft hyphen: shown as a hyphen
      {0x0600, 0x0600, 0x0600, 1, false},     // Arabic number sign: a character of its own
      {0x1160, 0x1160, 0x1160, 0, false},     // Hangul medial jamo: part of a syllable
      {0x4DC0, 0x4DC0, 0x4DC0, 2, false},     // Yijing hexagram
      {0x6771, 0x6771, 0x6771, 2, false},     // CJK ideograph
      {0xFF21, 0xFF41, 0xFF21, 2, false},     // fullwidth A
      {0x1F3B5, 0x1F3B5, 0x1F3B5, 2, false},  // musical note emoji
      {0x263A, 0x263A, 0x263A, 1, false},
      {'\t', '\t', '\t', 1, false},
      {0x1B, 0x1B, 0x1B, 1, true},
      {0x7F, 0x7F, 0x7F, 1, true},
      {0x9D, 0x9D, 0x9D, 1, true},
      {0xA0, 0xA0, 0xA0, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(simpleLowerCase(c.point), c.lower) << std::hex << c.point;
    EXPECT_EQ(simpleUpperCase(c.point), c.upper) << std::hex << c.point;
    EXPECT_EQ(columnWidth(c.point), c.columns) << std::hex << c.point;
    EXPECT_EQ(isControlCharacter(c.point), c.control) << std::hex << c.point;
  }
  // What a shown line must not hold, beside the controls.
  for (const char32_t point : {0x2028, 0x2029, 0x061C, 0x200E, 0x200F, 0x202A, 0x202E, 0x2066,
                               0x2069, 0xFDD0, 0xFDEF, 0xFFFE, 0xFFFF, 0x1FFFE, 0x10FFFF}) {
    EXPECT_TRUE(isUnshowableCharacter(point)) << std::hex << point;
  }
  for (const char32_t point : {0x2027, 0x202F, 0x2065, 0x206A, 0xFDCF, 0xFDF0, 0xFFFD, 0x1FFFD}) {
    EXPECT_FALSE(isUnshowableCharacter(point)) << std::hex << point;
  }
  EXPECT_EQ(findNamedReference("amp")->first, U'&');
  EXPECT_TRUE(findNamedReference("amp")->semicolonOptional);
  EXPECT_FALSE(findNamedReference("hearts")->semicolonOptional);
  EXPECT_EQ(findNamedReference("NotEqualTilde")->second, char32_t{0x0338});
  EXPECT_EQ(findNamedReference("AMP")->first, U'&');
  EXPECT_EQ(findNamedReference("Amp"), nullptr);
  EXPECT_EQ(findNamedReference(""), nullptr);
}

// The C library's wcwidth in C.UTF-8 for every code point, against
// columnWidth; where they may differ, the generated list says why.
TEST(UnicodeText, ColumnWidthIsTheCLibrarysWcwidthButWhereListed) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(utf8, static_cast<locale_t>(nullptr)) << "no C.UTF-8 locale";
  const locale_t previous = uselocale(utf8);
  const WidthDifference* listed = kWcwidthDifferences;
  const WidthDifference* const end = kWcwidthDifferences + kWcwidthDifferencesCount;
  std::size_t agreed = 0;
  for (char32_t point = 0; point <= kLastCodePoint; ++point) {
    while (listed != end && listed->last < point) ++listed;
    const bool mayDiffer = listed != end && listed->first <= point;
    const int theirs = wcwidth(static_cast<wchar_t>(point));
    if (mayDiffer) continue;
    ASSERT_EQ(columnWidth(point), theirs) << std::hex << "U+" << static_cast<unsigned>(point);
    ++agreed;
  }
  uselocale(previous);
  freelocale(utf8);
  // Every assigned character of the C library's Unicode version agrees.
  EXPECT_GT(agreed, 280000u);
}

}  // namespace
