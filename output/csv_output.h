#pragma once
// Comma-separated values (RFC 4180) in UTF-8 for spreadsheets and scripts: a
// header line "time,artist,title", then one record a line, every line ending
// in CR LF. A field holding a comma, a quote, CR or LF is quoted, its quotes
// doubled. The texts are decoded as in JSON, and never cut.

#include <ostream>
#include <string>

#include "scrape/scrape_report.h"
#include "store/playlist_store.h"

// One field as a record holds it.
std::string csvField(const std::string& utf8);

// The header, then the outputSettings.itemCount most recent entries, newest
// first, artist and title converted; the title line plays no part.
void printCsvReport(std::ostream& out, const ScrapeReport& report, const PlaylistStore& store);

// The header, then every entry, oldest first, as `list` prints them.
void listEntriesCsv(std::ostream& out, const PlaylistStore& store);
