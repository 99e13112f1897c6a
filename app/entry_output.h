#pragma once

#include <ostream>
#include <string>

#include "store/playlist_entry.h"
#include "store/playlist_store.h"

// Writes up to outputSettings.itemCount entries, newest first, separated by
// "\n" (flushed after each separator); nothing follows the last one.
void printRecentEntries(std::ostream& out, const PlaylistStore& store);

// The text of one entry through the pattern, with artist and title converted.
std::string formatEntry(const PlaylistEntry& entry);

// Case conversion by outputSettings.convertMode (removing escaping
// backslashes unless the mode is 0), then translation to the OEM code page.
std::string convertText(const std::string& text);

// outputSettings.linePattern with %t, %a, %s and %% expanded.
std::string expandPattern(const std::string& time, const std::string& artist,
                          const std::string& title);

// Writes every entry, oldest first, one line each, flushed after each line.
void listEntries(std::ostream& out, const PlaylistStore& store);

// "time ** artist ** title" in the OEM code page.
std::string formatListLine(const PlaylistEntry& entry);
