#pragma once
// The character tables of the UTF-8 output, generated into unicode_tables.cpp
// by tools/generate-unicode-tables.py. Every table is sorted by its first
// field, for a binary search.

#include <cstddef>

// An HTML named character reference: its name without "&" and ";", the one
// or two code points it stands for (second 0 when there is one), and whether
// the HTML parser takes it without its ";" too (the legacy names: "&amp").
struct NamedReference {
  const char* name;
  char32_t first;
  char32_t second;
  bool semicolonOptional;
};

// A character and its simple case mapping, where that differs from it.
struct CaseMapping {
  char32_t from;
  char32_t to;
};

// Sorted by the bytes of the name.
extern const NamedReference kNamedReferences[];
extern const std::size_t kNamedReferenceCount;
// For each byte b below 128, the index of the first name that begins with b
// or a later byte; [128] is kNamedReferenceCount.
extern const unsigned short kNamedReferenceFirstByte[129];

extern const CaseMapping kSimpleLowerCase[];
extern const std::size_t kSimpleLowerCaseCount;
extern const CaseMapping kSimpleUpperCase[];
extern const std::size_t kSimpleUpperCaseCount;

// The Grapheme_Cluster_Break values of Unicode's UAX #29; kOther for every
// code point the data leaves out.
enum class GraphemeBreak : unsigned char {
  kOther,
  kCR,
  kLF,
  kControl,
  kExtend,
  kZWJ,
  kRegionalIndicator,
  kPrepend,
  kSpacingMark,
  kL,
  kV,
  kT,
  kLV,
  kLVT,
};

// A stretch of code points whose columnWidth differs from the C library's
// wcwidth on purpose, and the number of its reason (listed in the table's
// comment and in the generator).
struct WidthDifference {
  char32_t first;
  char32_t last;
  int reason;
};

// One byte of properties per code point: bits 0-3 its GraphemeBreak, bits 4-5
// the columns it takes (0, 1 or 2; as the C library counts them: nonspacing
// and enclosing marks, format characters and the Hangul medial and final
// jamo take none, East Asian wide and fullwidth characters two), bit 6
// Extended_Pictographic, bit 7 Emoji (it has an emoji form). In two stages:
// kPropertyBlocks[kPropertyBlockIndex[point >> 8]][point & 0xFF].
constexpr unsigned kGraphemeBreakBits = 0x0F;
constexpr unsigned kColumnsShift = 4;
constexpr unsigned kColumnsBits = 0x30;
constexpr unsigned kExtendedPictographicBit = 0x40;
constexpr unsigned kEmojiBit = 0x80;
extern const unsigned char kPropertyBlockIndex[0x1100];
extern const unsigned char kPropertyBlocks[][256];

extern const WidthDifference kWcwidthDifferences[];
extern const std::size_t kWcwidthDifferencesCount;
