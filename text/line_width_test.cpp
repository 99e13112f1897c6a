#include "text/line_width.h"

#include <gtest/gtest.h>

#include "tests/support/hex_bytes.h"

namespace {

TEST(LineWidth, CutsToTheLongestStartThatFitsWithTheEllipsis) {
  struct Case {
    bool utf8;
    const char* line;
    std::uint32_t columns;
    const char* want;
  } cases[] = {
      {false, "abcdef", kNoLineWidth, "abcdef"},
      {false, "abcdef", 6, "abcdef"},
      {false, "abcdef", 5, "ab..."},
      {false, "abcdef", 3, "..."},
      // Without room for the ellipsis, the start alone.
      {false, "abcdef", 2, "ab"},
      {false, "abcdef", 1, "a"},
      // A reference as written is one piece, as wide as its bytes.
      {false, "a &amp; b", 8, "a ..."},
      {false, "a &amp; b", 10, "a &amp; b"},
      {false, "a &#x263a; b", 11, "a ..."},
      {false, "x &", 2, "x "},
      {false, "\x81\x94\xE1", 2, "\x81\x94"},
      {true, "abcdef", 5, "abcd\u2026"},
      {true, "abcdef", 1, "\u2026"},
      {true, "J\u00F6rg K\u00E4ssler", 5, "J\u00F6rg\u2026"},
      // A wide character takes two columns and is never split.
      {true, "\u6771\u4EAC\u6771\u4EAC", 8, "\u6771\u4EAC\u6771\u4EAC"},
      {true, "\u6771\u4EAC\u6771\u4EAC", 7, "\u6771\u4EAC\u6771\u2026"},
      {true, "\u6771\u4EAC\u6771\u4EAC", 6, "\u6771\u4EAC\u2026"},
      {true, "\u6771\u4EAC", 1, "\u2026"},
      {true, "a\u6771", 2, "a\u2026"},
      // A combining mark takes none and stays with its letter.
      {true, "bjo\u0308rk", 5, "bjo\u0308rk"},
      {true, "bjo\u0308rk", 4, "bjo\u0308\u2026"},
      {true, "\U0001F3B5 x", 3, "\U0001F3B5\u2026"},
      // Bytes that are no UTF-8 count one column each.
      {true, "\xFF\xFE\xFD\xFC", 3, "\xFF\xFE\u2026"},
      {true, "\xE2\x80", 1, "\u2026"},
      // A grapheme cluster is never split, and an emoji sequence takes two.
      {true, "\U0001F44D\U0001F3FD x", 3, "\U0001F44D\U0001F3FD\u2026"},
      {true, "\U0001F468\u200D\U0001F469\u200D\U0001F467ab", 4,
       "\U0001F468\u200D\U0001F469\u200D\U0001F467ab"},
      {true, "\u2764\uFE0Fab", 3, "\u2764\uFE0F\u2026"},
      {true, "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 4,
       "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"},
      {true, "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 3, "\U0001F1E9\U0001F1EA\u2026"},
      {true, "\u1100\u1161\u11A8\u1100\u1161\u11A8", 3, "\u1100\u1161\u11A8\u2026"},
      // A tab reaches the next multiple of 8 columns.
      {true, "a\tb", 9, "a\tb"},
      {true, "a\tb", 8, "a\u2026"},
      {true, "\tab", 9, "\t\u2026"},
      {true, "abcdefgh\tx", 17, "abcdefgh\tx"},
      {true, "abcdefgh\tx", 16, "abcdefgh\u2026"},
      // Format characters that the C library shows: the soft hyphen.
      {true, "a\u00ADb", 2, "a\u2026"},
  };
  for (const Case& c : cases) {
    const std::string got =
        c.utf8 ? fitUtf8Line(c.line, c.columns) : fitConsoleLine(c.line, c.columns);
    EXPECT_EQ(hex(got), hex(c.want)) << c.line << " in " << c.columns;
    if (c.utf8 && c.columns != kNoLineWidth) {
      EXPECT_LE(utf8LineColumns(got), c.columns) << c.line << " in " << c.columns;
    }
  }
}

}  // namespace
