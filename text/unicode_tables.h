#pragma once
// The character tables of the UTF-8 output, generated into unicode_tables.cpp
// by tools/generate-unicode-tables.py. Every table is sorted by its first
// field, for a binary search.

#include <cstddef>

// An HTML named character reference: its name without "&" and ";", and the one
// or two code points it stands for (second 0 when there is one).
struct NamedReference {
  const char* name;
  char32_t first;
  char32_t second;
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

// Characters that take no column: nonspacing and enclosing marks, format characters.
extern const CodePointRange kZeroWidthRanges[];
extern const std::size_t kZeroWidthRangesCount;
// Characters that take two columns: East Asian wide and fullwidth.
extern const CodePointRange kWideRanges[];
extern const std::size_t kWideRangesCount;
