#pragma once
// The scraping step as one result: the title text a run shows and how the
// step ended. Every failure of the step ends here.

#include <functional>
#include <string>

#include "http/http_client.h"
#include "scrape/page_song.h"
#include "scrape/scrape_outcome.h"
#include "store/playlist_store.h"

// The default title, which a failure's text is appended to.
constexpr const char* kDefaultTitle = "Vantiro Radio ";
constexpr const char* kProgramExceptionText = "<program exception>";

// The text of the title line and how the scraping step ended.
struct ScrapeReport {
  std::string title;
  ScrapeOutcome outcome = ScrapeOutcome::ok;
};

// The scraping step: the pages of `stationHost` ("host" or "host:port") into
// the store, and the title text and how it ended: a failure first, then a
// page answered badly, then a playlist page that was not recognised. No fetch
// goes beyond `budget`. The songs offered to the store are appended to
// `songs`, when given.
ScrapeReport scrapeStation(PlaylistStore& store, const std::string& stationHost,
                           const FetchBudget& budget = {}, PageSongs* songs = nullptr);

// The title that `scrape` returns, or, when it throws, kDefaultTitle followed
// by the failure's message (MessageFailure, a connection failure) or
// kProgramExceptionText (any other failure).
ScrapeReport reportOfScrape(const std::function<std::string()>& scrape);

// The title line's text alone: reportOfScrape(scrape).title.
std::string titleOfScrape(const std::function<std::string()>& scrape);
