#pragma once
// The station's text rules: how a song's bytes as a page or the store holds
// them (Windows-1252, HTML references, backslash escapes) become the text a
// form prints or the history searches.

#include <cstdint>
#include <string>

// What becomes of a character that a shown line must not hold
// (isUnshowableCharacter: controls, line separators, bidirectional controls,
// noncharacters) when a page or the store holds it, raw or as a reference:
// kept for a form that escapes it, or replaced by U+FFFD for a form a
// terminal or a status bar shows.
enum class ControlCharacters { kept, replaced };

// One Windows-1252 byte in the case that `mode` (a convertMode: 0 keeps the
// case, 1 lowers it, any other value raises it) asks for.
char convertAnsiByte(char byte, std::int32_t mode);

// `text` without the backslashes that escape the byte after them; a
// backslash escapes a backslash, and one at the end goes.
std::string removeEscapingBackslashes(const std::string& text);

// The case conversion of `mode` on Windows-1252 bytes, the escaping
// backslashes removed unless the mode is 0; the result stays Windows-1252.
std::string convertCase(const std::string& text, std::int32_t mode);

// A title, time or list field: references decoded, then UTF-8; no case
// conversion. Always valid UTF-8.
std::string utf8Text(const std::string& text, ControlCharacters controls);
// The same, appended to `result`.
void appendUtf8Text(std::string& result, const std::string& text, ControlCharacters controls);

// An artist or title: the backslash rule of `mode` on the text as read, then
// references decoded, then the case conversion (the Windows-1252 mapping for
// its characters, Unicode's simple case mapping for the others), then UTF-8.
std::string convertTextUtf8(const std::string& text, std::int32_t mode, ControlCharacters controls);
