#include "app/run_report.h"

#include <iostream>

#include "app/entry_output.h"
#include "app/json_output.h"
#include "app/output_settings.h"
#include "app/utf8_output.h"
#include "http/message_failure.h"
#include "scrape/station_host.h"
#include "scrape/station_scraper.h"

ScrapeReport reportOfScrape(const std::function<std::string()>& scrape) {
  ScrapeReport report{kDefaultTitle, ScrapeOutcome::ok};
  try {
    report.title = scrape();
  } catch (const MessageFailure& failure) {
    report.title += failure.what();
    report.outcome = ScrapeOutcome::connectionFailed;
  } catch (...) {
    // Whatever else went wrong (a malformed live-mix page, memory) still
    // leaves a report of the songs stored so far.
    report.title += kProgramExceptionText;
    report.outcome = ScrapeOutcome::programException;
  }
  return report;
}

std::string titleOfScrape(const std::function<std::string()>& scrape) {
  return reportOfScrape(scrape).title;
}

ScrapeReport runReport(PlaylistStore& store, SteadyClock::time_point runDeadline,
                       PageSongs* songs) {
  const std::string stationHost =
      outputSettings.stationHost.empty() ? kStationHost : outputSettings.stationHost;
  const ScrapeReport report =
      reportOfScrape([&] { return scrapePlaylistPage(store, stationHost, runDeadline, songs); });
  const std::string& title = report.title;
  if (outputSettings.json) {
    printJsonReport(std::cout, title, report.outcome, store);
  } else if (outputSettings.utf8) {
    printReportUtf8(std::cout, title, store);
  } else {
    if (outputSettings.showTitle) std::cout << title << '\n' << std::flush;
    printRecentEntries(std::cout, store);
  }
  return report;
}
