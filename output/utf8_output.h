#pragma once
// The utf8 form: the console's layout, but every text from the station or
// the store has its character references decoded and is printed in UTF-8,
// its control characters replaced by U+FFFD. The data forms (json, waybar,
// csv) print their lines as this form composes them.

#include <string>

#include "output/output_forms.h"
#include "output/output_settings.h"
#include "store/playlist_entry.h"

// The utf8 form's row of the form table.
extern const OutputFormat kUtf8Format;

// One entry as the console form composes it, its texts in UTF-8 and its
// controls replaced, through the pattern as utf8Pattern reads it.
std::string formatEntryUtf8(const OutputSettings& settings, const PlaylistEntry& entry);

// "time ** artist ** title", each field as utf8Text gives it, controls replaced.
std::string formatListLineUtf8(const PlaylistEntry& entry);

// A title as this form prints it: decoded, controls replaced, cut to the width.
std::string utf8TitleLine(const OutputSettings& settings, const std::string& title);
