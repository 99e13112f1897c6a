#pragma once
// What the tests know of the hand-written station pages under
// tests/fixtures/station, and the store bytes of a list of songs.

#include <string>
#include <vector>

#include "store/playlist_entry.h"

// The songs of the fixture playlist as stored (Windows-1252), oldest first.
extern const std::vector<PlaylistEntry> kPlaylistSongs;
// The same three as the default run prints them: lower case, code page 850,
// newest first, no line end after the last. A plain array, so constants of
// other files may be built from it.
extern const char kPlaylistLines[];

// The store file's bytes for `entries`, oldest first.
std::string recordsOf(const std::vector<PlaylistEntry>& entries);

// The songs of `first` followed by those of `second`.
std::vector<PlaylistEntry> joined(std::vector<PlaylistEntry> first,
                                  const std::vector<PlaylistEntry>& second);
