#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "store/playlist_entry.h"
#include "store/playlist_store.h"
#include "text/station_text.h"

// The text of one entry through the pattern, with artist and title converted.
std::string formatEntry(const PlaylistEntry& entry);

// Calls `visit` with each of the outputSettings.itemCount most recent
// entries, newest first (all of them when the store holds fewer).
void forEachRecentEntry(const PlaylistStore& store,
                        const std::function<void(const PlaylistEntry&)>& visit);

// Writes up to outputSettings.itemCount entries, newest first, each as
// `format` gives it, separated by "\n" (flushed after each separator);
// nothing follows the last one.
void printRecentEntries(std::ostream& out, const PlaylistStore& store,
                        std::string (*format)(const PlaylistEntry&) = formatEntry);

// The converted artist alone when the title is empty, the converted title
// alone when the artist is empty, else the pattern expanded with all three.
std::string composeEntry(const std::string& time, const std::string& artist,
                         const std::string& title);

// Case conversion by outputSettings.convertMode (removing escaping
// backslashes unless the mode is 0), then translation to the OEM code page.
std::string convertText(const std::string& text);

// The case conversion of convertText alone, by outputSettings.convertMode:
// the result stays Windows-1252.
std::string convertCase(const std::string& text);

// outputSettings.linePattern with %t, %a, %s and %% expanded.
std::string expandPattern(const std::string& time, const std::string& artist,
                          const std::string& title);

// "time ** artist ** title" in the OEM code page.
std::string formatListLine(const PlaylistEntry& entry);

// Writes every entry, oldest first, one line each as `format` gives it,
// flushed after each line.
void listEntries(std::ostream& out, const PlaylistStore& store,
                 std::string (*format)(const PlaylistEntry&) = formatListLine);
