#pragma once
// The texts of the UTF-8 forms: the same entries and settings as the console
// output, but every text from the station or the store has its character
// references decoded and is printed in UTF-8.

#include <ostream>
#include <string>

#include "store/playlist_entry.h"
#include "store/playlist_store.h"
#include "text/station_text.h"

// An artist or title through convertTextUtf8 with the settings' convertMode.
std::string convertTextUtf8(const std::string& text, ControlCharacters controls);

// One entry as the console output composes it, its texts in UTF-8 and its
// controls replaced. The pattern's own bytes are printed as given.
std::string formatEntryUtf8(const PlaylistEntry& entry);

// "time ** artist ** title", each field as utf8Text gives it, controls replaced.
std::string formatListLineUtf8(const PlaylistEntry& entry);
