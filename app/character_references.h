#pragma once

#include <cstddef>
#include <string>

// `text`, a Windows-1252 text from the station's pages or the store, as code
// points, with each well-formed HTML character reference replaced by what it
// stands for: every named reference of the HTML list ("&amp;", "&eacute;",
// "&hearts;", ...; one or two code points) and "&#NNN;" / "&#xHH;". A numeric
// reference to 128-159 means the Windows-1252 character of that byte, as
// browsers read it; "&#0;", a surrogate and a number beyond U+10FFFF give
// U+FFFD. A name that is not in the list, and a reference without its ";",
// stay as written. Every other byte is its Windows-1252 character. One pass:
// "&amp;amp;" gives "&amp;".
std::u32string decodeCharacterReferences(const std::string& text);

// The reference whose "&" is at `amp` of `text`, as decodeCharacterReferences
// reads it: its characters in `first` and `second` (0 when there is one), and
// the position after its ";". 0 when no decodable reference begins there.
std::size_t decodeReferenceAt(const std::string& text, std::size_t amp, char32_t& first,
                              char32_t& second);
