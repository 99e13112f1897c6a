#pragma once

#include <string>

// `text`, a Windows-1252 text from the station's pages, with each well-formed
// HTML character reference whose character Windows-1252 has replaced by that
// character's byte: the five XML names, the HTML 4 Latin-1 names ("nbsp" to
// "yuml"), the names of Windows-1252's other characters ("euro", "ldquo",
// "ndash", ...), and "&#NNN;" / "&#xHH;". A numeric reference to 128-159
// means the Windows-1252 byte of that number, as browsers read it. Everything
// else, including "&#0;", a reference to a character outside Windows-1252 and
// one without its ";", stays as written. One pass: "&amp;amp;" gives "&amp;".
std::string decodeCharacterReferences(const std::string& text);
