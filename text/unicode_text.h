#pragma once
// Code points, their UTF-8 bytes, and what the generated tables say of them.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/unicode_tables.h"

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// The halves of UTF-16's pairs, which are no characters of their own.
constexpr bool isSurrogate(char32_t point) { return point >= 0xD800 && point <= 0xDFFF; }

// Appends the UTF-8 bytes of `point`; a surrogate or a number beyond
// U+10FFFF is appended as U+FFFD, so the result stays valid UTF-8.
void appendUtf8(std::string& text, char32_t point);

// The code point of the UTF-8 sequence at `at` of `text`, and in `length` its
// bytes; a byte that begins no valid sequence is U+FFFD of length 1.
char32_t codePointAt(std::string_view text, std::size_t at, std::size_t& length);

// The reference named `name` (without "&" and ";"), or nullptr.
const NamedReference* findNamedReference(std::string_view name);

// Unicode's simple case mappings; a character without one stays.
char32_t simpleLowerCase(char32_t point);
char32_t simpleUpperCase(char32_t point);

// The terminal columns `point` takes, whatever the locale: 0 for a mark or
// format character, 2 for an East Asian wide or fullwidth one, else 1; as the
// C library's wcwidth counts in C.UTF-8 for every character it can print
// (kWcwidthDifferences lists where and why it differs).
int columnWidth(char32_t point);

// A control character a terminal would act on: C0 but tab, DEL, and C1.
bool isControlCharacter(char32_t point);

// A character that a shown line must not hold: a control character, the line
// and paragraph separators (which break the line), the bidirectional controls
// (which reorder what follows, and which a cut can leave unclosed), and the
// noncharacters (drawn as boxes).
bool isUnshowableCharacter(char32_t point);

GraphemeBreak graphemeBreakOf(char32_t point);
bool isExtendedPictographic(char32_t point);
// Unicode's Emoji property: a character that has an emoji form.
bool isEmojiCharacter(char32_t point);
