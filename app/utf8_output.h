#pragma once
// The run and `list` for a UTF-8 terminal: the same entries and settings as
// the console output, but every text from the station or the store has its
// character references decoded and is printed in UTF-8.

#include <ostream>
#include <string>

#include "store/playlist_entry.h"
#include "store/playlist_store.h"

// A title, time or list field: references decoded, then UTF-8; no case
// conversion.
std::string utf8Text(const std::string& text);

// An artist or title: references decoded, then the backslash rule and case
// conversion of outputSettings.convertMode (in Windows-1252), then UTF-8.
std::string convertTextUtf8(const std::string& text);

// One entry as the console output composes it, its texts in UTF-8. The
// pattern's own bytes are printed as given.
std::string formatEntryUtf8(const PlaylistEntry& entry);

// "time ** artist ** title", each field as utf8Text gives it.
std::string formatListLineUtf8(const PlaylistEntry& entry);

// The title line (when outputSettings.showTitle) and the most recent
// entries, laid out as the console output lays them out.
void printReportUtf8(std::ostream& out, const std::string& title, const PlaylistStore& store);

// Every entry, oldest first, one line each, as `list` lays them out.
void listEntriesUtf8(std::ostream& out, const PlaylistStore& store);
