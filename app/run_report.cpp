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

ScrapeReport scrapeStation(PlaylistStore& store) {
  const std::string stationHost =
      outputSettings.stationHost.empty() ? kStationHost : outputSettings.stationHost;
  return reportOfScrape([&] { return scrapePlaylistPage(store, stationHost); });
}

void printReport(std::ostream& out, const ScrapeReport& report, const PlaylistStore& store) {
  const std::string& title = report.title;
  if (outputSettings.json) {
    printJsonReport(out, title, report.outcome, store);
  } else if (outputSettings.utf8) {
    printReportUtf8(out, title, store);
  } else {
    if (outputSettings.showTitle) out << title << '\n' << std::flush;
    printRecentEntries(out, store);
  }
}

ScrapeOutcome runReport(PlaylistStore& store) {
  const ScrapeReport report = scrapeStation(store);
  printReport(std::cout, report, store);
  return report.outcome;
}
