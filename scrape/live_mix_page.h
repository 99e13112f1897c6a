#pragma once

#include <string>
#include <string_view>

#include "scrape/page_song.h"
#include "store/playlist_store.h"

// The failure of a live-mix page that lacks the markers around its heading or
// its song table. It carries no message text: the run path reports it as a
// program exception.
struct LiveMixPageFailure {};

// The most memory the songs of one live-mix page may take in the store, as
// storedSongBytes counts it. A cell without its "</TD>" runs to the end of the
// song table, so a hostile page of n bytes could otherwise ask for about
// n*n/8 bytes; an empty song costs 60 bytes, so one page adds at most 279620
// of them.
constexpr std::size_t kMaxLiveMixSongBytes = 16 * 1024 * 1024;

// Every search of the reader starts at or after the page's first heading
// marker, so the bytes before it may be dropped while the page arrives: the
// reader gives the same results (or the same failure, for an empty page).
constexpr std::string_view kLiveMixPageFirstMarker = "<TR><TD CLASS=CELL COLSPAN=4>";

// Offers the songs of a live mix's page to the store, in page order, and
// returns the page's heading. Throws LiveMixPageFailure before adding
// anything when the heading or the song table cannot be found, or when the
// page's songs together would cost more than kMaxLiveMixSongBytes
// (storedSongBytes). Each song offered is also appended to `songs`, when
// given. Reads nothing outside `page`.
std::string readLiveMixPage(std::string_view page, PlaylistStore& store,
                            PageSongs* songs = nullptr);
