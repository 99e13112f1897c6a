#include "app/run_report.h"

#include <iostream>

#include "app/entry_output.h"
#include "app/output_settings.h"
#include "http/message_failure.h"
#include "scrape/station_scraper.h"

std::string titleOfScrape(const std::function<std::string()>& scrape) {
  std::string title = kDefaultTitle;
  try {
    title = scrape();
  } catch (const MessageFailure& failure) {
    title += failure.what();
  } catch (...) {
    // Whatever else went wrong (a malformed live-mix page, memory) still
    // leaves a report of the songs stored so far.
    title += kProgramExceptionText;
  }
  return title;
}

void runReport(PlaylistStore& store) {
  const std::string title = titleOfScrape([&store] { return scrapePlaylistPage(store); });
  if (outputSettings.showTitle) std::cout << title << '\n' << std::flush;
  printRecentEntries(std::cout, store);
}
