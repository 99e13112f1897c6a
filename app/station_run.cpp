#include "app/station_run.h"

#include <exception>
#include <optional>

#include "scrape/page_song.h"
#include "scrape/station_host.h"

std::string stationHostOf(const RunSettings& settings) {
  return settings.stationHost.empty() ? kStationHost : settings.stationHost;
}

StationRun runStation(PlaylistStore& store, const RunSettings& settings,
                      const StoreLocation& location, const OutputFormat& format, std::ostream& out,
                      const FetchBudget& budget) {
  StationRun run;
  PageSongs songs;
  // A failure's title is no show: only a run that ended well names one.
  std::optional<std::string> show;
  std::exception_ptr failure;
  try {
    run.report = scrapeStation(store, stationHostOf(settings), budget,
                               settings.recordHistory ? &songs : nullptr);
    format.report(out, settings.output, run.report, store);
    if (run.report.outcome == ScrapeOutcome::ok) show = run.report.title;
  } catch (...) {
    failure = std::current_exception();
  }
  run.saved = saveAtEndOfRun(store, location, true);
  // The history beside the store is written once the save has made the
  // store's directory where it had to.
  if (settings.recordHistory) run.historyRecorded = recordRunInHistory(location, songs, show);
  if (failure) std::rethrow_exception(failure);
  return run;
}
