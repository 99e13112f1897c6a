#include "text/character_references.h"

#include <algorithm>
#include <string_view>

#include "platform/code_page.h"
#include "text/unicode_text.h"

namespace {

constexpr char32_t kNoCharacter = 0;
// The longest name that may go without its ";" ("frac34", "curren").
constexpr std::size_t kLongestLegacyName = 6;

char32_t characterOfNumber(char32_t number) {
  // 128-159 name no Unicode character worth having; browsers read them as the
  // Windows-1252 bytes of that number, and so does this.
  if (number >= 0x80 && number <= 0x9F) return ansiCodePoint(static_cast<unsigned char>(number));
  if (number == 0 || number > kLastCodePoint || isSurrogate(number)) {
    return kReplacementCharacter;
  }
  return number;
}

bool isDigitOf(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "&#" at `amp`: the digits, and a ";" after them when there is one.
std::size_t decodeNumberAt(const std::string& text, std::size_t amp, char32_t& first) {
  std::size_t at = amp + 2;
  int base = 10;
  if (at < text.size() && (text[at] == 'x' || text[at] == 'X')) {
    base = 16;
    ++at;
  }
  const std::size_t digits = at;
  char32_t number = 0;
  for (; at < text.size() && isDigitOf(text[at], base); ++at) {
    // Held just past the last code point, so a long number cannot wrap round.
    number = number * static_cast<char32_t>(base) + static_cast<char32_t>(digitValue(text[at]));
    if (number > kLastCodePoint) number = kLastCodePoint + 1;
  }
  if (at == digits) return 0;
  first = characterOfNumber(number);
  return at < text.size() && text[at] == ';' ? at + 1 : at;
}

}  // namespace

std::size_t decodeReferenceAt(const std::string& text, std::size_t amp, char32_t& first,
                              char32_t& second) {
  first = kNoCharacter;
  second = kNoCharacter;
  if (amp + 1 < text.size() && text[amp + 1] == '#') return decodeNumberAt(text, amp, first);
  const std::size_t name = amp + 1;
  std::size_t end = name;
  while (end < text.size() && isAsciiAlnum(text[end])) ++end;
  const std::string_view letters = std::string_view(text).substr(name, end - name);
  // The whole name with its ";".
  if (end < text.size() && text[end] == ';') {
    if (const NamedReference* named = findNamedReference(letters)) {
      first = named->first;
      second = named->second;
      return end + 1;
    }
  }
  // Else the longest start of it that the parser takes without a ";"
  // ("&amp x", "&notit;" as "¬" and "it;").
  for (std::size_t length = std::min(letters.size(), kLongestLegacyName); length > 0; --length) {
    const NamedReference* named = findNamedReference(letters.substr(0, length));
    if (named != nullptr && named->semicolonOptional) {
      first = named->first;
      second = named->second;
      return name + length;
    }
  }
  return 0;
}
