#pragma once
// The run for a status bar such as Waybar: one JSON object on one line,
// {"text": ..., "tooltip": ..., "class": ..., "alt": ...}, whose texts the bar
// reads as Pango markup. Every text is cut first and escaped after, so the
// markup is always valid, and the JSON is valid UTF-8.

#include <ostream>
#include <string>

#include "output/output_forms.h"
#include "scrape/scrape_outcome.h"

// `text` with the five characters that Pango markup gives a meaning escaped.
std::string pangoEscaped(const std::string& text);

// The status as a style sheet selects it: statusText's words joined by hyphens.
std::string statusClass(ScrapeOutcome outcome);

// The waybar form's row of the form table. The run: text the newest entry
// through the pattern (with showitems 0 too), or the title when the store is
// empty or the newest entry prints as nothing; tooltip the title line (unless
// notitle) and the recent entries, one a line, the ones that print as nothing
// left out, no line end after the last; class and alt statusClass; each line
// cut to settings.lineWidth. `list`: text the newest list line, tooltip every list
// line, oldest first; class and alt "list". No history.
extern const OutputFormat kWaybarFormat;
