#include "app/utf8_output.h"

#include "app/character_references.h"
#include "app/entry_output.h"
#include "app/output_settings.h"
#include "app/unicode_text.h"
#include "platform/code_page.h"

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

std::string encode(const std::u32string& points, std::int32_t mode, ControlCharacters controls) {
  std::string result;
  result.reserve(points.size() + points.size() / 2);
  for (char32_t point : points) {
    point = convertCodePoint(point, mode);
    if (controls == ControlCharacters::replaced && isControlCharacter(point)) {
      point = kReplacementCharacter;
    }
    appendUtf8(result, point);
  }
  return result;
}

// Whether every byte of `text` prints as its own Windows-1252 character: no
// reference to decode, and no control character to replace.
bool printsAsItsBytes(const std::string& text, ControlCharacters controls) {
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '&') return false;
    if (controls == ControlCharacters::replaced && isControlCharacter(ansiCodePoint(byte))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string utf8Text(const std::string& text, ControlCharacters controls) {
  if (printsAsItsBytes(text, controls)) return ansiToUtf8(text);
  return encode(decodeCharacterReferences(text), 0, controls);
}

std::string convertTextUtf8(const std::string& text, ControlCharacters controls) {
  const std::int32_t mode = outputSettings.convertMode;
  // Every character is one of Windows-1252's, which keep today's case mapping.
  if (printsAsItsBytes(text, controls)) return ansiToUtf8(convertCase(text));
  // The backslash rule reads the text as the station wrote it, so "&#92;" is
  // a backslash of the song's own; case comes after decoding, so "&amp;" is
  // never upper-cased into "&AMP;" before it is read.
  const std::string unescaped = mode == 0 ? text : removeEscapingBackslashes(text);
  return encode(decodeCharacterReferences(unescaped), mode, controls);
}

std::string formatEntryUtf8(const PlaylistEntry& entry) {
  constexpr ControlCharacters kShown = ControlCharacters::replaced;
  return composeEntry(utf8Text(entry.time, kShown), convertTextUtf8(entry.artist, kShown),
                      convertTextUtf8(entry.title, kShown));
}

std::string formatListLineUtf8(const PlaylistEntry& entry) {
  constexpr ControlCharacters kShown = ControlCharacters::replaced;
  return utf8Text(entry.time, kShown) + " ** " + utf8Text(entry.artist, kShown) + " ** " +
         utf8Text(entry.title, kShown);
}
