#pragma once
// The run and `list` for scripts: one line of JSON (RFC 8259, UTF-8) built
// from the same entries and settings as the console output, its texts decoded
// as the UTF-8 output decodes them.

#include <ostream>
#include <string>

#include "scrape/scrape_outcome.h"
#include "scrape/scrape_report.h"
#include "store/playlist_entry.h"
#include "store/playlist_store.h"

// `text`, valid UTF-8, as a JSON string with its quotes: the quote, the
// backslash and every control character (U+0000-U+001F, U+007F-U+009F)
// escaped, everything else as it is.
std::string jsonString(const std::string& text);

// "ok", "connection failed", "program exception", "bad answer" or
// "unrecognised page".
const char* statusText(ScrapeOutcome outcome);

// {"title": ..., "status": ..., "songs": [...]} and a line end: the report's title
// decoded, the outputSettings.itemCount most recent entries, newest first,
// artist and title converted by outputSettings.convertMode. The pattern and
// outputSettings.showTitle play no part.
void printJsonReport(std::ostream& out, const ScrapeReport& report, const PlaylistStore& store);

// A JSON array of every entry, oldest first, and a line end; the texts are
// decoded but not case-converted, as `list` prints them.
void listEntriesJson(std::ostream& out, const PlaylistStore& store);
