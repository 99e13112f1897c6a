#include "text/grapheme_clusters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/unicode_text.h"

namespace {

constexpr const char* kBreakTest = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";

std::string utf8Of(const std::u32string& points) {
  std::string utf8;
  for (const char32_t point : points) appendUtf8(utf8, point);
  return utf8;
}

// One line of Unicode's test: the code points, and for each one after the
// first whether a cluster ends before it.
struct BreakCase {
  std::u32string points;
  std::vector<bool> breaks;
  std::string line;
};

std::vector<BreakCase> readBreakTest() {
  std::vector<BreakCase> cases;
  std::ifstream file(kBreakTest);
  for (std::string line; std::getline(file, line);) {
    const std::string data = line.substr(0, line.find('#'));
    std::istringstream fields(data);
    BreakCase c;
    c.line = data;
    bool breakBefore = false;
    for (std::string field; fields >> field;) {
      if (field == "\xC3\xB7") {  // ÷
        breakBefore = true;
      } else if (field == "\xC3\x97") {  // ×
        breakBefore = false;
      } else {
        if (!c.points.empty()) c.breaks.push_back(breakBefore);
        c.points.push_back(static_cast<char32_t>(std::stoul(field, nullptr, 16)));
      }
    }
    if (!c.points.empty()) cases.push_back(c);
  }
  return cases;
}

TEST(GraphemeClusters, BreakWhereUnicodesOwnTestSays) {
  const std::vector<BreakCase> cases = readBreakTest();
  ASSERT_GT(cases.size(), 600u) << "no " << kBreakTest << " (Debian's unicode-data)";
  for (const BreakCase& c : cases) {
    GraphemeBreaker breaker;
    EXPECT_FALSE(breaker.breaksBefore(c.points[0]));
    std::vector<bool> got;
    for (std::size_t i = 1; i < c.points.size(); ++i)
      got.push_back(breaker.breaksBefore(c.points[i]));
    EXPECT_EQ(got, c.breaks) << c.line;

    // The same clusters from the UTF-8 bytes, where they can hold the line
    // (a surrogate has no UTF-8 form).
    bool surrogate = false;
    for (const char32_t point : c.points) surrogate = surrogate || isSurrogate(point);
    if (surrogate) continue;
    const std::string text = utf8Of(c.points);
    std::vector<std::size_t> want;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      if (i > 0 && c.breaks[i - 1]) want.push_back(offset);
      std::string one;
      appendUtf8(one, c.points[i]);
      offset += one.size();
    }
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < text.size();) {
      at += graphemeClusterAt(text, at).length;
      if (at < text.size()) ends.push_back(at);
    }
    EXPECT_EQ(ends, want) << c.line;
  }
}

TEST(GraphemeClusters, TakeTheColumnsATerminalDrawsThemIn) {
  struct Case {
    const char* text;
    std::size_t length;  // of the first cluster
    std::uint32_t columns;
  } cases[] = {
      {"a", 1, 1},
      {"ab", 1, 1},
      {"e\u0301x", 3, 1},              // a letter and its mark
      {"\u6771\u0301", 5, 2},          // a wide base and a mark
      {"\u1100\u1161\u11A8", 9, 2},    // Hangul jamo L V T: one syllable
      {"\uD55C", 3, 2},                // the same as one precomposed syllable
      {"\U0001F44D\U0001F3FD", 8, 2},  // thumb and skin tone
      {"\u2764\uFE0F", 6, 2},          // heart, emoji presentation
      {"\u2764", 3, 1},                // heart, text presentation
      {"#\uFE0F\u20E3", 7, 2},         // keycap
      {"a\uFE0F", 4, 1},               // VS16 after no emoji
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 18, 2},  // a family
      {"\U0001F3F3\uFE0F\u200D\U0001F308", 14, 2},            // rainbow flag
      {"\U0001F1E9\U0001F1EA\U0001F1EB", 8, 2},               // a flag, then half of the next
      {"\U0001F1EB", 4, 1},                                   // a regional indicator alone
      {"\u0600\u0661", 4, 1},                                 // Arabic number sign before its digit
      {"\u0915\u093E", 6, 1},                                 // Devanagari ka and its vowel sign
      {"\r\n", 2, 1},
      {"\xFF\xFE", 1, 1},  // no UTF-8: U+FFFD, one byte each
      {"\u00AD", 2, 1},    // soft hyphen, shown as a hyphen
  };
  for (const Case& c : cases) {
    const GraphemeCluster cluster = graphemeClusterAt(c.text, 0);
    EXPECT_EQ(cluster.length, c.length) << c.text;
    EXPECT_EQ(cluster.columns, c.columns) << c.text;
  }
}

}  // namespace
