#pragma once

#include "http/http_client.h"
#include "output/output_forms.h"
#include "scrape/page_song.h"
#include "scrape/scrape_report.h"
#include "store/playlist_store.h"

// The station of this run: outputSettings.stationHost, or the one built in.
std::string runStationHost();

// The scraping step, then the report in `format` on standard output (the
// title line if enabled and the most recent entries, or the form's own
// layout). Returns normally whatever the scraping did, and tells how it ended
// and the title.
ScrapeReport runReport(PlaylistStore& store, const OutputFormat& format,
                       SteadyClock::time_point runDeadline = kNoRunDeadline,
                       PageSongs* songs = nullptr);
