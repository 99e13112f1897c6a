#pragma once

#include <cstddef>
#include <string>

// The HTML character reference whose "&" is at `amp` of `text`, a
// Windows-1252 text from the station's pages or the store, read as a
// browser's HTML parser reads one in text: in `first` and `second` the
// characters it stands for (`second` 0 when there is one), and as the result
// the position after it; 0 when no reference begins there, so that the "&"
// stays as written.
// - A name of the HTML list followed by its ";" ("&amp;", "&hearts;"; one or
//   two code points). Without the ";", the longest start of the letters that
//   is one of the legacy names the list lets go without it: "&amp x" and
//   "&eacute" decode, "&notit;" gives "¬" and "it;", "&hearts" stays.
// - "&#NNN" and "&#xHH", with or without the ";". A number from 128 to 159
//   means the Windows-1252 character of that byte, as browsers read it;
//   "&#0;", a surrogate and a number beyond U+10FFFF give U+FFFD.
// An unknown name stays as written, and so do "&#" and "&#x" without digits.
std::size_t decodeReferenceAt(const std::string& text, std::size_t amp, char32_t& first,
                              char32_t& second);
