#pragma once
// Character conversions of the console. The program's ANSI code page is
// Windows-1252 and its OEM (console) code page is code page 850.

#include <cstddef>
#include <string>
#include <string_view>

// Replaces each of the `length` bytes at `bytes` by its lower-case form in
// Windows-1252; a byte without one stays unchanged.
void lowerCaseAnsi(char* bytes, std::size_t length);

// The same, upper case.
void upperCaseAnsi(char* bytes, std::size_t length);

// Replaces each byte of `text`, a Windows-1252 text, by the code page 850 byte
// for the same character. The length never changes; a character that code
// page 850 lacks becomes '?'.
void ansiToOem(std::string& text);

// The Unicode code point of a Windows-1252 byte. The five bytes that
// Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the C1
// control of the same number, U+0081 and so on.
char32_t ansiCodePoint(unsigned char byte);

// The Windows-1252 byte whose character is `point` (ansiCodePoint reversed);
// false when Windows-1252 has no such character.
bool ansiByteOf(char32_t point, unsigned char& byte);

// `text`, a Windows-1252 text, in UTF-8; every byte has a character, so the
// result is always valid UTF-8.
std::string ansiToUtf8(const std::string& text);
// The same, appended to `result`.
void appendAnsiAsUtf8(std::string& result, std::string_view text);
