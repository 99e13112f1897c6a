#pragma once
// Extended grapheme clusters (Unicode's UAX #29): what a reader sees as one
// character, which a cut never splits, and the columns a terminal gives it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/unicode_tables.h"

// Finds the cluster boundaries of a text fed to it one code point at a time.
class GraphemeBreaker {
 public:
  // Whether a cluster ends before `point`, after the code points fed so far
  // (never before the first); `point` then counts as fed.
  bool breaksBefore(char32_t point);
  // Whether the last code point fed joined an emoji ZWJ sequence (GB11).
  bool joinedPictographs() const { return joinedPictographs_; }
  // The regional indicators in a row up to the last code point fed.
  std::uint32_t regionalIndicators() const { return regionalIndicators_; }

 private:
  // Where an emoji ZWJ sequence stands: after a pictograph and its Extend
  // characters, or after their ZWJ.
  enum class Pictographic : unsigned char { none, afterPictograph, afterJoiner };

  bool started_ = false;
  GraphemeBreak previous_ = GraphemeBreak::kOther;
  Pictographic pictographic_ = Pictographic::none;
  bool joinedPictographs_ = false;
  // Regional indicators in a row just before, for the flag pairs.
  std::uint32_t regionalIndicators_ = 0;
};

struct GraphemeCluster {
  std::size_t length;  // bytes
  std::uint32_t columns;
};

// The cluster of the UTF-8 `text` that starts at `at` (before its end), and
// the columns it takes: those of its widest character (its base, but never
// less than a wide character joined to it), and 2 for an emoji presentation
// sequence (an emoji and U+FE0F), an emoji ZWJ sequence and a pair of
// regional indicators (a flag). A byte that is no valid UTF-8 is U+FFFD. A tab
// counts as one column here; its real width depends on where it stands.
GraphemeCluster graphemeClusterAt(std::string_view text, std::size_t at);
