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
                      const FetchBudget& budget, RunNotices& notices) {
  StationRun run;
  PageSongs songs;
  // A failure's title is no show: only a run that ended well names one.
  std::optional<std::string> show;
  std::exception_ptr failure;
  try {
    run.report = scrapeStation(store, stationHostOf(settings), budget,
                               settings.recordHistory ? &songs : nullptr);
    if (!settings.quiet || store.changed()) format.report(out, settings.output, run.report, store);
    if (run.report.outcome == ScrapeOutcome::ok) show = run.report.title;
  } catch (...) {
    failure = std::current_exception();
  }
  run.saved = saveAtEndOfRun(store, location, true, notices);
  // The history beside the store is written once the save has made the
  // store's directory where it had to.
  if (settings.recordHistory) {
    run.historyRecorded = recordRunInHistory(location, songs, show, settings.strict, notices);
  }
  if (failure) std::rethrow_exception(failure);
  return run;
}
