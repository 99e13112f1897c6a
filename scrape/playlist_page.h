#pragma once

#include <optional>
#include <string>

#include "store/playlist_store.h"

// What the playlist page says about the title: whether a live mix is on the
// air and, if the page holds one, the link to the mix's own page.
struct PlaylistPageReading {
  bool liveMixAnnounced = false;
  std::optional<std::string> liveMixLink;
};

// Reads up to three played songs out of the playlist page and offers them to
// the store, the third row first and the first row last, then looks for the
// live-mix announcement after the first "artist". Reads nothing outside
// `page` and throws nothing of its own.
PlaylistPageReading readPlaylistPage(const std::string& page, PlaylistStore& store);
