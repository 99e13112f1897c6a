#pragma once

#include <functional>
#include <string>

#include "app/scrape_outcome.h"
#include "http/http_client.h"
#include "scrape/page_song.h"
#include "store/playlist_store.h"

// The default title, which a failure's text is appended to.
constexpr const char* kDefaultTitle = "Vantiro Radio ";
constexpr const char* kProgramExceptionText = "<program exception>";

// The text of the title line and how the scraping step ended.
struct ScrapeReport {
  std::string title;
  ScrapeOutcome outcome;
};

struct OutputFormat;

// The scraping step: the pages of the station (outputSettings.stationHost, or
// the one built in) into the store, and the title text and how it ended: a
// failure first, then a page answered badly, then a playlist page that was
// not recognised. No fetch goes on past `runDeadline`. The songs offered to
// the store are appended to `songs`, when given.
ScrapeReport scrapeStation(PlaylistStore& store,
                           SteadyClock::time_point runDeadline = kNoRunDeadline,
                           PageSongs* songs = nullptr);

// The scraping step, then the report in `format` on standard output (the
// title line if enabled and the most recent entries, or the form's own
// layout). Returns normally whatever the scraping did, and tells how it ended
// and the title.
ScrapeReport runReport(PlaylistStore& store, const OutputFormat& format,
                       SteadyClock::time_point runDeadline = kNoRunDeadline,
                       PageSongs* songs = nullptr);

// The title that `scrape` returns, or, when it throws, kDefaultTitle followed
// by the failure's message (MessageFailure, a connection failure) or
// kProgramExceptionText (any other failure). Every failure of the scraping
// step ends here; only a failure outside it reaches runProgram.
ScrapeReport reportOfScrape(const std::function<std::string()>& scrape);

// The title line's text alone: reportOfScrape(scrape).title.
std::string titleOfScrape(const std::function<std::string()>& scrape);
