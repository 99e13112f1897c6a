#include "text/grapheme_clusters.h"

#include <algorithm>

#include "text/unicode_text.h"

namespace {

constexpr char32_t kEmojiPresentationSelector = 0xFE0F;

bool isControlBreak(GraphemeBreak value) {
  return value == GraphemeBreak::kControl || value == GraphemeBreak::kCR ||
         value == GraphemeBreak::kLF;
}

// The pairs that stay together whatever came before them: GB3 to GB9b.
bool staysTogether(GraphemeBreak before, GraphemeBreak after) {
  using B = GraphemeBreak;
  if (before == B::kCR && after == B::kLF) return true;               // GB3
  if (isControlBreak(before) || isControlBreak(after)) return false;  // GB4, GB5
  switch (before) {                                                   // Hangul syllables
    case B::kL:                                                       // GB6
      if (after == B::kL || after == B::kV || after == B::kLV || after == B::kLVT) return true;
      break;
    case B::kLV:
    case B::kV:  // GB7
      if (after == B::kV || after == B::kT) return true;
      break;
    case B::kLVT:
    case B::kT:  // GB8
      if (after == B::kT) return true;
      break;
    default:
      break;
  }
  return after == B::kExtend || after == B::kZWJ || after == B::kSpacingMark ||  // GB9, GB9a
         before == B::kPrepend;                                                  // GB9b
}

}  // namespace

bool GraphemeBreaker::breaksBefore(char32_t point) {
  const GraphemeBreak value = graphemeBreakOf(point);
  const bool pictograph = isExtendedPictographic(point);
  // GB11: a pictograph after a pictograph, its Extend characters and a ZWJ.
  joinedPictographs_ = pictographic_ == Pictographic::afterJoiner && pictograph;
  // GB12, GB13: a regional indicator after an odd number of them.
  const bool flagPair = value == GraphemeBreak::kRegionalIndicator && regionalIndicators_ % 2 == 1;
  // GB1 before the first code point: nothing to break from.
  const bool breaks =
      started_ && !staysTogether(previous_, value) && !joinedPictographs_ && !flagPair;
  started_ = true;
  // GB11 looks back over Extend* ZWJ to the pictograph.
  if (pictograph) {
    pictographic_ = Pictographic::afterPictograph;
  } else if (pictographic_ == Pictographic::afterPictograph && value == GraphemeBreak::kExtend) {
    // Still after the pictograph.
  } else if (pictographic_ == Pictographic::afterPictograph && value == GraphemeBreak::kZWJ) {
    pictographic_ = Pictographic::afterJoiner;
  } else {
    pictographic_ = Pictographic::none;
  }
  regionalIndicators_ = value == GraphemeBreak::kRegionalIndicator ? regionalIndicators_ + 1 : 0;
  previous_ = value;
  return breaks;
}

GraphemeCluster graphemeClusterAt(std::string_view text, std::size_t at) {
  const std::size_t start = at;
  GraphemeBreaker breaker;
  std::uint32_t columns = 0;
  bool emoji = false;
  char32_t previous = 0;
  while (at < text.size()) {
    std::size_t length = 0;
    const char32_t point = codePointAt(text, at, length);
    if (breaker.breaksBefore(point)) break;
    columns = std::max(columns, static_cast<std::uint32_t>(columnWidth(point)));
    if (point == kEmojiPresentationSelector && isEmojiCharacter(previous)) emoji = true;
    if (breaker.joinedPictographs()) emoji = true;
    if (breaker.regionalIndicators() == 2) emoji = true;
    previous = point;
    at += length;
  }
  return {at - start, emoji ? 2 : columns};
}
