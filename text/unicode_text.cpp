/*
 * Turns code points into UTF-8 and back, and answers questions about single characters from the
 * generated tables. Case mappings and named references are found by binary search, so they depend
 * on the order those tables are sorted in. Widths, cluster break values and emoji flags all come
 * out of one property byte per code point, which propertiesOf fetches and each query masks. The
 * functions keep no state, and malformed input becomes U+FFFD instead of an error.
 */
#include "text/unicode_text.h"

#include <algorithm>

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The search needs `table` sorted by `from`. It stops at the first entry not below `point`, which
// may be a different character, hence the equality test before `to` is used.
char32_t mapped(const CaseMapping* table, std::size_t count, char32_t point) {
  const CaseMapping* end = table + count;
  const CaseMapping* found = std::lower_bound(
      table, end, point, [](const CaseMapping& m, char32_t p) { return m.from < p; });
  return found != end && found->from == point ? found->to : point;
}

unsigned propertiesOf(char32_t point) {
  // The block index has 0x1100 entries, and 0x10FFFF >> 8 is 0x10FF, the last of them; a larger
  // number would read past it. The 0 returned means kOther, no columns and no emoji.
  if (point > kLastCodePoint) return 0;
  return kPropertyBlocks[kPropertyBlockIndex[point >> 8]][point & 0xFF];
}

// `listed` (a table's name, ended by its zero byte) against `name`, byte by
// byte as unsigned: below 0, 0 or above 0. The names are short: no strlen.
int comparedToName(const char* listed, std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(listed[i]);
    const unsigned char b = static_cast<unsigned char>(name[i]);
    // A zero byte in `listed` means it ended first and sorts before `name`; returning here also
    // keeps the loop from reading beyond its end.
    if (a != b) return a == 0 ? -1 : a - b;
  }
  // All of `name` matched, so a longer `listed` sorts after it.
  return listed[name.size()] == '\0' ? 0 : 1;
}

}  // namespace

void appendUtf8(std::string& text, char32_t point) {
  if (point > kLastCodePoint || isSurrogate(point)) {
    point = kReplacementCharacter;
  }
  if (point < 0x80) {
    text.push_back(static_cast<char>(point));
    return;
  }
  // Built whole and appended once.
  char bytes[4];
  std::size_t length = 0;
  // Two bytes hold 11 bits: U+00F6 gives 0xC0 | 3 and, below, 0x80 | 0x36, so C3 B6.
  if (point < 0x800) {
    bytes[length++] = static_cast<char>(0xC0 | (point >> 6));
  } else if (point < 0x10000) {
    bytes[length++] = static_cast<char>(0xE0 | (point >> 12));
    bytes[length++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
  } else {
    bytes[length++] = static_cast<char>(0xF0 | (point >> 18));
    bytes[length++] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    bytes[length++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
  }
  bytes[length++] = static_cast<char>(0x80 | (point & 0x3F));
  text.append(bytes, length);
}

char32_t codePointAt(std::string_view text, std::size_t at, std::size_t& length) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  // Set before any return, so that a caller stepping by `length` moves on one byte after a
  // malformed sequence.
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t count = 0;
  char32_t point = 0;
  char32_t lowest = 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 2;
    point = lead & 0x1F;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 3;
    point = lead & 0x0F;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 4;
    point = lead & 0x07;
    lowest = 0x10000;
  } else {
    return kReplacementCharacter;
  }
  // A sequence cut off by the end of the text.
  if (at + count > text.size()) return kReplacementCharacter;
  for (std::size_t i = 1; i < count; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[at + i]);
    if (!isContinuation(byte)) return kReplacementCharacter;
    // Each continuation byte adds six bits: E2 80 A6 goes from 2 to 0x80 to 0x2026.
    point = (point << 6) | (byte & 0x3F);
  }
  // Overlong forms, surrogates and numbers past U+10FFFF are no characters.
  if (point < lowest || point > kLastCodePoint || isSurrogate(point)) {
    return kReplacementCharacter;
  }
  length = count;
  return point;
}

const NamedReference* findNamedReference(std::string_view name) {
  // The first-byte index covers only bytes below 128; its extra entry [128] lets `first + 1` serve
  // as the end even for 127.
  if (name.empty() || static_cast<unsigned char>(name[0]) >= 0x80) return nullptr;
  // Only among the names of the same first byte.
  const unsigned char first = static_cast<unsigned char>(name[0]);
  const NamedReference* begin = kNamedReferences + kNamedReferenceFirstByte[first];
  const NamedReference* end = kNamedReferences + kNamedReferenceFirstByte[first + 1];
  const NamedReference* found = std::lower_bound(
      begin, end, name,
      [](const NamedReference& r, std::string_view n) { return comparedToName(r.name, n) < 0; });
  // The search can stop at a longer name that merely starts with `name`, so only an exact match
  // counts.
  return found != end && comparedToName(found->name, name) == 0 ? found : nullptr;
}

char32_t simpleLowerCase(char32_t point) {
  return mapped(kSimpleLowerCase, kSimpleLowerCaseCount, point);
}

char32_t simpleUpperCase(char32_t point) {
  return mapped(kSimpleUpperCase, kSimpleUpperCaseCount, point);
}

int columnWidth(char32_t point) {
  return static_cast<int>((propertiesOf(point) & kColumnsBits) >> kColumnsShift);
}

bool isControlCharacter(char32_t point) {
  return (point < 0x20 && point != '\t') || (point >= 0x7F && point <= 0x9F);
}

bool isUnshowableCharacter(char32_t point) {
  // No character below U+061C is unshowable except the controls, and no control lies above it, so
  // the checks further down needn't ask about them.
  if (point < 0x061C) return isControlCharacter(point);
  switch (point) {
    case 0x061C:  // Arabic letter mark
    case 0x200E:  // left-to-right mark
    case 0x200F:  // right-to-left mark
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
      return true;
    default:
      break;
  }
  // Embeddings and overrides, then the isolates.
  if ((point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069)) return true;
  // The noncharacters: U+FDD0-U+FDEF and the last two of every plane.
  return (point >= 0xFDD0 && point <= 0xFDEF) || (point & 0xFFFE) == 0xFFFE;
}

GraphemeBreak graphemeBreakOf(char32_t point) {
  // The cast relies on the table's low four bits using the enumerators' own numbering.
  return static_cast<GraphemeBreak>(propertiesOf(point) & kGraphemeBreakBits);
}

bool isExtendedPictographic(char32_t point) {
  return (propertiesOf(point) & kExtendedPictographicBit) != 0;
}

bool isEmojiCharacter(char32_t point) { return (propertiesOf(point) & kEmojiBit) != 0; }
