#include "text/case_folding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "text/unicode_text.h"

namespace {

struct Folding {
  char32_t point;
  char32_t folded;
};

constexpr Folding kFoldings[] = {
#include "text/case_folding_table.inc"
};

// Capital I with dot above has no simple folding; its full folding begins
// with a plain i, which is what a reader types for it.
constexpr char32_t kCapitalIWithDot = 0x0130;

char32_t folded(char32_t point) {
  if (point == kCapitalIWithDot) return U'i';
  const auto found = std::lower_bound(
      std::begin(kFoldings), std::end(kFoldings), point,
      [](const Folding& folding, char32_t wanted) { return folding.point < wanted; });
  return found != std::end(kFoldings) && found->point == point ? found->folded : point;
}

}  // namespace

std::string foldCase(const std::string& utf8) {
  std::string result;
  result.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 0;
    const char32_t point = codePointAt(utf8, at, length);
    // A byte that begins no valid sequence is kept as it is, not replaced.
    if (point == kReplacementCharacter && length == 1) {
      result.push_back(utf8[at++]);
      continue;
    }
    appendUtf8(result, folded(point));
    at += length;
  }
  return result;
}
