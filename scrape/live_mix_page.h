#pragma once

#include <string>

#include "store/playlist_store.h"

// The failure of a live-mix page that lacks the markers around its heading or
// its song table. It carries no message text: the run path reports it as a
// program exception.
struct LiveMixPageFailure {};

// Offers the songs of a live mix's page to the store, in page order, and
// returns the page's heading. Throws LiveMixPageFailure before adding
// anything when the heading or the song table cannot be found. Reads nothing
// outside `page`.
std::string readLiveMixPage(const std::string& page, PlaylistStore& store);
