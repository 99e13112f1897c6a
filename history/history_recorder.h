#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/history_database.h"
#include "scrape/page_song.h"

// The station's time zone, an IANA name, as built; empty for the local zone
// of the machine the program runs on (TZ respected).
extern const char* const kStationTimeZone;

// The plays of a run's songs, seen at `nowUnixSeconds`: each start resolved
// from its time cell in the station's zone, each page from its newest song
// down (see PageStarts), `show` (the run's show or mix
// heading, when it has one) on every play, and the folded, decoded text of
// artist and title that `find` looks in. `songs` and `show` must outlive
// the source.
PlaySource playsOfRun(const PageSongs& songs, const std::optional<std::string>& show,
                      std::int64_t nowUnixSeconds);

// The text that `find` looks in: the escaping
// backslashes removed, references decoded, UTF-8, case folded.
std::string searchTextOf(const std::string& artist, const std::string& title);
