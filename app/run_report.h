#pragma once

#include <functional>
#include <string>

#include "store/playlist_store.h"

// The default title, which a failure's text is appended to.
constexpr const char* kDefaultTitle = "Vantiro Radio ";
constexpr const char* kProgramExceptionText = "<program exception>";

// Scrapes the station's pages into the store, then prints the title line (if
// enabled) and the most recent entries to standard output. Returns normally
// whatever the scraping did.
void runReport(PlaylistStore& store);

// The title that `scrape` returns, or, when it throws, kDefaultTitle followed
// by the failure's message (MessageFailure) or kProgramExceptionText (any
// other failure). The only place in the program that catches.
std::string titleOfScrape(const std::function<std::string()>& scrape);
