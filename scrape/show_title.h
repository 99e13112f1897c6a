#pragma once

#include <string>
#include <string_view>

// The show name on the station's start page: the text after the first
// "CLASS=PROGRAMHL>" that begins 9 or more bytes after the first "title:", up
// to the next "<". The whole page when a marker is missing.
std::string readShowTitle(std::string_view page);
