#include "output/waybar_output.h"

#include <algorithm>

#include "output/form_parts.h"
#include "output/json_output.h"
#include "output/utf8_output.h"
#include "text/line_width.h"
#include "text/station_text.h"

namespace {

constexpr const char* kListClass = "list";

bool isMarkupCharacter(char c) { return c == '&' || c == '<' || c == '>' || c == '\'' || c == '"'; }

// A shown line: cut to the width, then escaped.
std::string markupLine(const OutputSettings& settings, const std::string& utf8Line) {
  return pangoEscaped(fitUtf8Line(utf8Line, settings.lineWidth));
}

void printObject(std::ostream& out, const std::string& text, const std::string& tooltip,
                 const std::string& status) {
  out << "{\"text\": " << jsonString(text) << ", \"tooltip\": " << jsonString(tooltip)
      << ", \"class\": " << jsonString(status) << ", \"alt\": " << jsonString(status) << "}\n"
      << std::flush;
}

// Adds `line` to the tooltip's `lines`, a line end before every line but the
// first; a line that prints as nothing is left out, so that the tooltip
// neither ends in a line end nor shows an empty line.
void appendLine(std::string& lines, const std::string& line) {
  if (line.empty()) return;
  if (!lines.empty()) lines += '\n';
  lines += line;
}

}  // namespace

std::string pangoEscaped(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    // The text between two of the five goes in at once.
    std::size_t next = at;
    while (next < text.size() && !isMarkupCharacter(text[next])) ++next;
    result.append(text, at, next - at);
    if (next == text.size()) break;
    at = next;
    const char c = text[at];
    switch (c) {
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      case '\'':
        result += "&#39;";
        break;
      case '"':
        result += "&quot;";
        break;
      default:
        result.push_back(c);
    }
  }
  return result;
}

std::string statusClass(ScrapeOutcome outcome) {
  std::string words = statusText(outcome);
  std::replace(words.begin(), words.end(), ' ', '-');
  return words;
}

namespace {

void report(std::ostream& out, const OutputSettings& settings, const ScrapeReport& scraped,
            const PlaylistStore& store) {
  const std::string title =
      markupLine(settings, utf8Text(scraped.title, ControlCharacters::replaced));
  std::string tooltip;
  if (settings.showTitle) appendLine(tooltip, title);
  forEachRecentEntry(settings, store, [&](const PlaylistEntry& entry) {
    appendLine(tooltip, markupLine(settings, formatEntryUtf8(settings, entry)));
  });
  // The newest song even when showitems is 0; the title when there is none,
  // or when it prints as nothing, so that the bar never blanks while it has
  // something to show.
  const StoredEntries entries = store.entries();
  std::string text;
  if (!entries.empty()) {
    text = markupLine(settings, formatEntryUtf8(settings, entries[entries.size() - 1]));
  }
  if (text.empty()) text = title;
  printObject(out, text, tooltip, statusClass(scraped.outcome));
}

void list(std::ostream& out, const OutputSettings& settings, const PlaylistStore& store) {
  std::string lines;
  std::string newest;
  for (const PlaylistEntry& entry : store.entries()) {
    newest = markupLine(settings, formatListLineUtf8(entry));
    appendLine(lines, newest);
  }
  printObject(out, newest, lines, kListClass);
}

}  // namespace

// The bar has no view of the history: `history` in this form prints the usage text.
const OutputFormat kWaybarFormat = {report, list, nullptr, nullptr};
