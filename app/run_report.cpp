/*
 * Scrapes the station chosen by the global outputSettings into the store and then prints the
 * report; the order matters, since the format reads both the scraping's result and the store.
 */
#include "app/run_report.h"

#include <iostream>

#include "output/output_settings.h"
#include "scrape/station_host.h"

std::string runStationHost() {
  return outputSettings.stationHost.empty() ? kStationHost : outputSettings.stationHost;
}

ScrapeReport runReport(PlaylistStore& store, const OutputFormat& format,
                       SteadyClock::time_point runDeadline, PageSongs* songs) {
  const ScrapeReport report = scrapeStation(store, runStationHost(), runDeadline, songs);
  format.report(std::cout, report, store);
  return report;
}
