#pragma once
// The csv form, for spreadsheets and scripts: comma-separated values (RFC
// 4180) in UTF-8, a header line first, every line ending in CR LF. A field
// holding a comma, a quote, CR or LF is quoted, its quotes doubled. The texts
// are decoded as in JSON, their control characters shown as U+FFFD, and
// never cut.

#include <string>

#include "output/output_forms.h"

// The csv form's row of the form table: the run as "time,artist,title" and
// the settings.itemCount most recent entries, newest first, artist and title
// converted (the title line plays no part); `list` every entry, oldest
// first; `history` the plays as start,time,artist,title,show (start empty
// when unknown; the stretches not watched are left out); `history top` as
// count,artist,title,last_start.
extern const OutputFormat kCsvFormat;

// One field as a record holds it.
std::string csvField(const std::string& utf8);
