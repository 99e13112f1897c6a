#include "text/character_references.h"

#include "platform/code_page.h"
#include "text/unicode_text.h"

namespace {

constexpr char32_t kNoCharacter = 0;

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

}  // namespace

std::size_t decodeReferenceAt(const std::string& text, std::size_t amp, char32_t& first,
                              char32_t& second) {
  std::size_t at = amp + 1;
  first = kNoCharacter;
  second = kNoCharacter;
  if (at < text.size() && text[at] == '#') {
    ++at;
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
  } else {
    const std::size_t name = at;
    while (at < text.size() && isAsciiAlnum(text[at])) ++at;
    if (at == name) return 0;
    const NamedReference* named =
        findNamedReference(std::string_view(text).substr(name, at - name));
    if (named == nullptr) return 0;
    first = named->first;
    second = named->second;
  }
  if (at >= text.size() || text[at] != ';') return 0;
  return at + 1;
}
