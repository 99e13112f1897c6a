#pragma once
// A run's work, the same for a one-shot run and for each poll of `follow`:
// the station's pages scraped into the store, the report printed, the store
// saved and the run's songs recorded in the history.

#include <ostream>
#include <string>

#include "app/run_notices.h"
#include "app/run_settings.h"
#include "app/store_location.h"
#include "http/http_client.h"
#include "output/output_forms.h"
#include "scrape/scrape_report.h"
#include "store/playlist_store.h"

// What a run did, for its exit status or a poll's view.
struct StationRun {
  ScrapeReport report;
  SaveOutcome saved = SaveOutcome::unchanged;
  // False when the history could not be written; its songs then wait for the
  // next run, or were lost, as a line on standard error has said.
  bool historyRecorded = true;
};

// The station of this run: settings.stationHost, or the one built in.
std::string stationHostOf(const RunSettings& settings);

// Scrapes the station into `store` with no fetch beyond `budget`, writes
// the report in `format` to `out` (under settings.quiet only when the store
// took a new song), then saves the store (with the songs that
// earlier runs left pending) and, unless settings.recordHistory is off,
// records the songs the run read, with its show or mix heading when the
// scraping ended well, in the history at `location`. A failure outside the
// scraping step (exhausted memory, say) passes to the caller once the songs
// found before it are saved and recorded.
// A store that cannot be saved and a history that cannot be written are
// told through `notices`.
StationRun runStation(PlaylistStore& store, const RunSettings& settings,
                      const StoreLocation& location, const OutputFormat& format, std::ostream& out,
                      const FetchBudget& budget, RunNotices& notices);
