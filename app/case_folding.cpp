/*
 * Folds the case of UTF-8 text one code point at a time through a sorted table. foldCase walks the
 * string: sequenceAt decodes and measures the sequence at the position, folded looks the point up,
 * and appendUtf8 encodes the answer. Bytes that form no well-formed sequence are copied unchanged,
 * so ill-formed input passes through instead of failing.
 */
#include "app/case_folding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

struct Folding {
  char32_t point;
  char32_t folded;
};

// The rows must ascend by point: folded() searches by halving, and a row out of order could be
// missed without an error.
constexpr Folding kFoldings[] = {
#include "app/case_folding_table.inc"
};

char32_t folded(char32_t point) {
  const auto found = std::lower_bound(
      std::begin(kFoldings), std::end(kFoldings), point,
      [](const Folding& folding, char32_t wanted) { return folding.point < wanted; });
  // The search stops at the first row not below the point, which may be a larger one or the end;
  // in both cases the point folds to itself.
  return found != std::end(kFoldings) && found->point == point ? found->folded : point;
}

void appendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

// The length of the well-formed UTF-8 sequence at `at` and its code point;
// 0 when the bytes there are not one.
std::size_t sequenceAt(const std::string& text, std::size_t at, char32_t& point) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  // The smallest point that needs this length: E0 81 81 decodes to 0x41, below 0x800, and is
  // refused as an overlong form.
  char32_t lowest = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    point = point << 6 | (next & 0x3F);
  }
  if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string foldCase(const std::string& utf8) {
  std::string result;
  result.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t point = 0;
    const std::size_t length = sequenceAt(utf8, at, point);
    if (length == 0) {
      // Only one byte is passed over, so in C3 41 the 41 is still read as a character of its own.
      result.push_back(utf8[at++]);
      continue;
    }
    appendUtf8(result, folded(point));
    at += length;
  }
  return result;
}
