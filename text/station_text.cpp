#include "text/station_text.h"

#include <array>

#include "platform/code_page.h"
#include "text/character_references.h"
#include "text/unicode_text.h"

namespace {

char32_t convertCodePoint(char32_t point, std::int32_t mode) {
  if (mode == 0) return point;
  unsigned char byte = 0;
  if (ansiByteOf(point, byte)) {
    return ansiCodePoint(
        static_cast<unsigned char>(convertAnsiByte(static_cast<char>(byte), mode)));
  }
  return mode == 1 ? simpleLowerCase(point) : simpleUpperCase(point);
}

// One character of a page or the store as the form prints it.
void appendShown(std::string& result, char32_t point, std::int32_t mode,
                 ControlCharacters controls) {
  point = convertCodePoint(point, mode);
  if (controls == ControlCharacters::replaced && isUnshowableCharacter(point)) {
    point = kReplacementCharacter;
  }
  appendUtf8(result, point);
}

// Whether `byte` stands for itself in UTF-8 whatever the mode keeping the
// case and the controls ask: printable ASCII but the "&" of a reference.
bool isPlainAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '&'; }

// `text` with its references decoded (one pass: "&amp;amp;" gives "&amp;"),
// converted and in UTF-8, appended to `result` without holding the code
// points anywhere between.
void appendEncoded(std::string& result, const std::string& text, std::int32_t mode,
                   ControlCharacters controls) {
  for (std::size_t at = 0; at < text.size();) {
    // A run of printable ASCII is itself when the case is kept: in at once.
    if (mode == 0) {
      std::size_t end = at;
      while (end < text.size() && isPlainAscii(static_cast<unsigned char>(text[end]))) ++end;
      result.append(text, at, end - at);
      at = end;
      if (at == text.size()) break;
    }
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    char32_t first = 0;
    char32_t second = 0;
    const std::size_t end = byte == '&' ? decodeReferenceAt(text, at, first, second) : 0;
    if (end == 0) {
      appendShown(result, ansiCodePoint(byte), mode, controls);
      ++at;
      continue;
    }
    appendShown(result, first, mode, controls);
    if (second != 0) appendShown(result, second, mode, controls);
    at = end;
  }
}

// Whether every byte of `text` prints as its own Windows-1252 character: no
// reference to decode, and no control character to replace.
bool printsAsItsBytes(const std::string& text, ControlCharacters controls) {
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (isPlainAscii(byte)) continue;
    if (byte == '&') return false;
    if (controls == ControlCharacters::replaced && isUnshowableCharacter(ansiCodePoint(byte))) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// One byte in the case of mode 1 (lower) or any other non-zero mode (upper).
char convertedByte(char byte, std::int32_t mode) {
  const unsigned char value = static_cast<unsigned char>(byte);
  if (mode == 1) {
    // The umlauts are named here because they are the ones the station uses.
    switch (value) {
      case 0xC4:
        return static_cast<char>(0xE4);
      case 0xD6:
        return static_cast<char>(0xF6);
      case 0xDC:
        return static_cast<char>(0xFC);
      default:
        lowerCaseAnsi(&byte, 1);
        return byte;
    }
  }
  switch (value) {
    case 0xE4:
      return static_cast<char>(0xC4);
    case 0xF6:
      return static_cast<char>(0xD6);
    case 0xFC:
      return static_cast<char>(0xDC);
    default:
      upperCaseAnsi(&byte, 1);
      return byte;
  }
}

using CaseTable = std::array<char, 256>;

// Every byte's converted form for the lowering and the raising mode, made
// once: a history of thousands of songs converts each byte of each of them.
const CaseTable& caseTable(std::int32_t mode) {
  static const std::array<CaseTable, 2> tables = [] {
    std::array<CaseTable, 2> made{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      made[0][byte] = convertedByte(static_cast<char>(byte), 1);
      made[1][byte] = convertedByte(static_cast<char>(byte), 2);
    }
    return made;
  }();
  return tables[mode == 1 ? 0 : 1];
}

}  // namespace

char convertAnsiByte(char byte, std::int32_t mode) {
  if (mode == 0) return byte;
  return caseTable(mode)[static_cast<unsigned char>(byte)];
}

std::string removeEscapingBackslashes(const std::string& text) {
  if (text.find('\\') == std::string::npos) return text;
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The station escapes quotes with a backslash; the backslash goes, the
    // byte after it stays, even when it is a backslash itself.
    if (text[i] == '\\') {
      if (i + 1 == text.size()) break;
      ++i;
    }
    result.push_back(text[i]);
  }
  return result;
}

std::string convertCase(const std::string& text, std::int32_t mode) {
  if (mode == 0) return text;
  std::string result = removeEscapingBackslashes(text);
  const CaseTable& table = caseTable(mode);
  for (char& byte : result) byte = table[static_cast<unsigned char>(byte)];
  return result;
}

void appendUtf8Text(std::string& result, const std::string& text, ControlCharacters controls) {
  appendEncoded(result, text, 0, controls);
}

std::string utf8Text(const std::string& text, ControlCharacters controls) {
  std::string result;
  result.reserve(text.size() + text.size() / 2);
  appendUtf8Text(result, text, controls);
  return result;
}

std::string convertTextUtf8(const std::string& text, std::int32_t mode,
                            ControlCharacters controls) {
  if (mode == 0) return utf8Text(text, controls);
  // Every character is one of Windows-1252's, which keep the console's case mapping.
  if (printsAsItsBytes(text, controls)) return ansiToUtf8(convertCase(text, mode));
  // The backslash rule reads the text as the station wrote it, so "&#92;" is
  // a backslash of the song's own; case comes after decoding, so "&amp;" is
  // never upper-cased into "&AMP;" before it is read.
  const std::string unescaped = removeEscapingBackslashes(text);
  std::string result;
  result.reserve(text.size() + text.size() / 2);
  appendEncoded(result, unescaped, mode, controls);
  return result;
}
