#pragma once
// The json form, for scripts: one line of JSON (RFC 8259, UTF-8) built from
// the same entries and settings as the console form, its texts decoded as
// the utf8 form decodes them, its control characters escaped.

#include <string>

#include "output/output_forms.h"
#include "scrape/scrape_outcome.h"

// The json form's row of the form table: the run as {"title": ..., "status":
// ..., "songs": [...]} (the settings.itemCount most recent entries, newest
// first, artist and title converted; the pattern and showTitle play no
// part); `list` as an array of every entry, oldest first, decoded but not
// case-converted; `history` as an array of plays {"start", "time", "artist",
// "title", "show"} (start null when unknown, show null when none) and
// stretches {"not_watched": {"from", "to"}}; `history top` as an array of
// {"count", "artist", "title", "last_start"}. Each ends with a line end.
extern const OutputFormat kJsonFormat;

// `text`, valid UTF-8, as a JSON string with its quotes: the quote, the
// backslash, every control character (U+0000-U+001F, U+007F-U+009F) and the
// separators U+2028 and U+2029 escaped, everything else as it is.
std::string jsonString(const std::string& text);

// "ok", "connection failed", "program exception", "bad answer" or
// "unrecognised page".
const char* statusText(ScrapeOutcome outcome);
