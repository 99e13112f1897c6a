#pragma once

#include <cstddef>
#include <string>

// The HTML character reference whose "&" is at `amp` of `text`, a
// Windows-1252 text from the station's pages or the store: in `first` and
// `second` the characters it stands for (`second` 0 when there is one), and
// as the result the position after its ";"; 0 when no decodable reference
// begins there, so that the "&" stays as written. Decodable are every named
// reference of the HTML list ("&amp;", "&eacute;", "&hearts;", ...; one or two
// code points) and "&#NNN;" / "&#xHH;". A numeric reference to 128-159 means
// the Windows-1252 character of that byte, as browsers read it; "&#0;", a
// surrogate and a number beyond U+10FFFF give U+FFFD. A name that is not in
// the list, and a reference without its ";", are not decodable.
std::size_t decodeReferenceAt(const std::string& text, std::size_t amp, char32_t& first,
                              char32_t& second);
