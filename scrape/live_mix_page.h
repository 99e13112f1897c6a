#pragma once

#include <string>

#include "store/playlist_store.h"

// The failure of a live-mix page that lacks the markers around its heading or
// its song table. It carries no message text: the run path reports it as a
// program exception.
struct LiveMixPageFailure {};

// The most bytes the songs of one live-mix page may bring into the store. A
// cell without its "</TD>" runs to the end of the song table, so a hostile
// page of n bytes could otherwise ask for about n*n/8 bytes.
constexpr std::size_t kMaxLiveMixSongBytes = 16 * 1024 * 1024;

// Offers the songs of a live mix's page to the store, in page order, and
// returns the page's heading. Throws LiveMixPageFailure before adding
// anything when the heading or the song table cannot be found, or when the
// page's songs together would take more than kMaxLiveMixSongBytes. Reads
// nothing outside `page`.
std::string readLiveMixPage(const std::string& page, PlaylistStore& store);
