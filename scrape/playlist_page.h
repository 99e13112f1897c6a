#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scrape/page_song.h"
#include "store/playlist_store.h"

// What the playlist page says about the title: whether a live mix is on the
// air and, if the page holds one, the link to the mix's own page.
struct PlaylistPageReading {
  // Whether the page holds the "artist" that the songs are read after: a page
  // without one is not the playlist page this reader knows.
  bool recognised = false;
  bool liveMixAnnounced = false;
  std::optional<std::string> liveMixLink;
};

// Every search of the reader starts at or after the page's first "artist", so
// the bytes before it may be dropped while the page arrives: the reader gives
// the same results for the page from there on (or for an empty page when there
// is none).
constexpr std::string_view kPlaylistPageFirstMarker = "artist";

// Reads up to three played songs out of the playlist page and offers them to
// the store, the third row first and the first row last, then looks for the
// live-mix announcement after the first "artist". Every complete row of the
// page, however many, is appended to `songs`, when given, in the same order
// (the last row first), with its time cell untrimmed. Reads nothing outside
// `page` and throws nothing of its own.
PlaylistPageReading readPlaylistPage(std::string_view page, PlaylistStore& store,
                                     PageSongs* songs = nullptr);
