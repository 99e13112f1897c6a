#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "app/scrape_outcome.h"
#include "store/playlist_store.h"

// The default title, which a failure's text is appended to.
constexpr const char* kDefaultTitle = "Vantiro Radio ";
constexpr const char* kProgramExceptionText = "<program exception>";

// The text of the title line and how the scraping step ended.
struct ScrapeReport {
  std::string title;
  ScrapeOutcome outcome;
};

// The scraping step: the pages of the station (outputSettings.stationHost, or
// the one built in) into the store, and the title text and outcome.
ScrapeReport scrapeStation(PlaylistStore& store);

// The title line (if enabled) and the most recent entries, or the JSON
// report, in the form the settings choose.
void printReport(std::ostream& out, const ScrapeReport& report, const PlaylistStore& store);

// Scrapes the station's pages into the store, then prints the title line (if
// enabled) and the most recent entries to standard output, or the JSON
// report. Returns normally whatever the scraping did, and tells how it ended.
ScrapeOutcome runReport(PlaylistStore& store);

// The title that `scrape` returns, or, when it throws, kDefaultTitle followed
// by the failure's message (MessageFailure, a connection failure) or
// kProgramExceptionText (any other failure). Every failure of the scraping
// step ends here; only a failure outside it reaches runProgram.
ScrapeReport reportOfScrape(const std::function<std::string()>& scrape);

// The title line's text alone: reportOfScrape(scrape).title.
std::string titleOfScrape(const std::function<std::string()>& scrape);
