#pragma once
// The console form: the station's bytes in the console's OEM code page,
// artist and title case-converted, references as written.

#include <cstdint>
#include <string>

#include "output/output_forms.h"
#include "output/output_settings.h"
#include "store/playlist_entry.h"

// The console form's row of the form table.
extern const OutputFormat kConsoleFormat;

// Case conversion by `mode` (removing escaping backslashes unless the mode
// is 0), then translation to the OEM code page.
std::string convertText(const std::string& text, std::int32_t mode);

// The text of one entry through the settings' pattern, with artist and
// title converted.
std::string formatEntry(const OutputSettings& settings, const PlaylistEntry& entry);

// "time ** artist ** title" in the OEM code page.
std::string formatListLine(const PlaylistEntry& entry);
