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

// The code points first to last, both included.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Sorted by the bytes of the name.
extern const NamedReference kNamedReferences[];
extern const std::size_t kNamedReferenceCount;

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

struct GraphemeBreakRange {
  char32_t first;
  char32_t last;
  GraphemeBreak value;
};

// A stretch of code points whose columnWidth differs from the C library's
// wcwidth on purpose, and the number of its reason (listed in the table's
// comment and in the generator).
struct WidthDifference {
  char32_t first;
  char32_t last;
  int reason;
};

// Characters that take no column: nonspacing and enclosing marks, format
// characters, the Hangul medial and final jamo (as the C library counts them).
extern const CodePointRange kZeroWidthRanges[];
extern const std::size_t kZeroWidthRangesCount;
// Characters that take two columns: East Asian wide and fullwidth (and the
// few the C library adds).
extern const CodePointRange kWideRanges[];
extern const std::size_t kWideRangesCount;

// Extended_Pictographic and Emoji of Unicode's emoji data.
extern const CodePointRange kExtendedPictographicRanges[];
extern const std::size_t kExtendedPictographicRangesCount;
extern const CodePointRange kEmojiRanges[];
extern const std::size_t kEmojiRangesCount;

extern const GraphemeBreakRange kGraphemeBreakRanges[];
extern const std::size_t kGraphemeBreakRangesCount;

extern const WidthDifference kWcwidthDifferences[];
extern const std::size_t kWcwidthDifferencesCount;
