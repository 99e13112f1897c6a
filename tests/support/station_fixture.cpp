/*
 * Holds the fixture songs as stored and as printed, and builds store bytes from entries for
 * comparison.
 */
#include "tests/support/station_fixture.h"

#include <sstream>

// Literals are split after an escape where a hex digit follows, since "\xdcb" would read on into
// the b.
const std::vector<PlaylistEntry> kPlaylistSongs = {
    {"00:33", "The Quiet Hours", "Slow Motion Caf\xe9"},
    {"00:37", "Bj\xf6rn K\xe4ssler",
     "\xdc"
     "ber den D\xe4"
     "chern"},
    {"00:41", "Die Lichtmaschine", "Nachtfalter"},
};

// The stored \xdc appears here as \x81, lowered and in the other code page.
const char kPlaylistLines[] =
    "00:41  die lichtmaschine -- nachtfalter\n"
    "00:37  bj\x94rn k\x84ssler -- \x81"
    "ber den d\x84"
    "chern\n"
    "00:33  the quiet hours -- slow motion caf\x82";

std::string recordsOf(const std::vector<PlaylistEntry>& entries) {
  std::ostringstream out(std::ios::binary);
  for (const PlaylistEntry& entry : entries) entry.writeTo(out);
  return out.str();
}

std::vector<PlaylistEntry> joined(std::vector<PlaylistEntry> first,
                                  const std::vector<PlaylistEntry>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}
