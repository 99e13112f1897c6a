/*
 * Pins down the searches the page readers are built on: positions are optional, and an absent one
 * passes through each step, so a chain of searches needs a single check at its end. The cases sit
 * at the edges of the text, where an off-by-one would show.
 */
#include "scrape/byte_search.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteSearchTest, FindsTheFirstOccurrenceAtOrAfterTheStart) {
  const std::string text = "ab<TD>cd<TD>";
  struct {
    BytePosition start;
    BytePosition want;
  } cases[] = {
      {0, 2},
      {2, 2},
      {3, 8},
      {8, 8},
      {9, std::nullopt},
      // A start at the very end finds nothing, one beyond it too, and a start
      // from a search that found nothing stays nothing.
      {12, std::nullopt},
      {13, std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findFrom(text, "<TD>", c.start), c.want)
        << "start " << (c.start ? std::to_string(*c.start) : "nothing");
  }
}

TEST(ByteSearchTest, SearchesAreExactAndCaseSensitiveOverRawBytes) {
  // The explicit length keeps the bytes after the NUL, which would otherwise end the literal;
  // "<TD>" then starts at 6, after the NUL at 5.
  const std::string text = std::string("x<td>\0<TD>\xff", 11);
  EXPECT_EQ(findFrom(text, "<TD>", 0), BytePosition(6));
  EXPECT_EQ(findFrom(text, std::string("\0<", 2), 0), BytePosition(5));
  EXPECT_EQ(findFrom(text, "\xff", 0), BytePosition(10));
  EXPECT_EQ(findFrom(text, "<TD>\xff!", 0), std::nullopt);
}

TEST(ByteSearchTest, OffsetsAndBackwardSearchKeepNothing) {
  EXPECT_EQ(offsetBy(std::nullopt, 9), std::nullopt);
  EXPECT_EQ(offsetBy(BytePosition(3), 9), BytePosition(12));
  // The largest offset but one plus 9 would wrap round to a small, plausible position, so the
  // result is nothing instead.
  EXPECT_EQ(offsetBy(BytePosition(static_cast<std::size_t>(-2)), 9), std::nullopt);
  EXPECT_EQ(findLast("a b c", ' '), BytePosition(3));
  EXPECT_EQ(findLast("abc", ' '), std::nullopt);
  EXPECT_EQ(findLast("", ' '), std::nullopt);
  EXPECT_EQ(textBetween("abcdef", 2, 4), "cd");
  EXPECT_EQ(textBetween("abcdef", 6, 6), "");
}

}  // namespace
