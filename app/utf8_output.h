#pragma once
// The texts of the UTF-8 forms: the same entries and settings as the console
// output, but every text from the station or the store has its character
// references decoded and is printed in UTF-8.

#include <ostream>
#include <string>

#include "store/playlist_entry.h"
#include "store/playlist_store.h"

// What becomes of a control character (isControlCharacter) that a page or the
// store holds, raw or as a reference: kept for a form that escapes it, or
// replaced by U+FFFD for a form a terminal or a status bar shows.
enum class ControlCharacters { kept, replaced };

// A title, time or list field: references decoded, then UTF-8; no case
// conversion. Always valid UTF-8.
std::string utf8Text(const std::string& text, ControlCharacters controls);

// An artist or title: the backslash rule of outputSettings.convertMode on the
// text as read, then references decoded, then the case conversion (today's
// Windows-1252 mapping for its characters, Unicode's simple case mapping for
// the others), then UTF-8.
std::string convertTextUtf8(const std::string& text, ControlCharacters controls);

// One entry as the console output composes it, its texts in UTF-8 and its
// controls replaced. The pattern's own bytes are printed as given.
std::string formatEntryUtf8(const PlaylistEntry& entry);

// "time ** artist ** title", each field as utf8Text gives it, controls replaced.
std::string formatListLineUtf8(const PlaylistEntry& entry);
