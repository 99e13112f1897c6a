#include "output/waybar_output.h"

#include <algorithm>

#include "output/console_output.h"
#include "output/json_output.h"
#include "output/output_settings.h"
#include "output/utf8_output.h"
#include "text/line_width.h"

namespace {

constexpr const char* kListClass = "list";

// A shown line: cut to the width, then escaped.
std::string markupLine(const std::string& utf8Line) {
  return pangoEscaped(fitUtf8Line(utf8Line, outputSettings.lineWidth));
}

void printObject(std::ostream& out, const std::string& text, const std::string& tooltip,
                 const std::string& status) {
  out << "{\"text\": " << jsonString(text) << ", \"tooltip\": " << jsonString(tooltip)
      << ", \"class\": " << jsonString(status) << ", \"alt\": " << jsonString(status) << "}\n"
      << std::flush;
}

// Adds `line` to the tooltip's `lines`, a line end before every line but the first.
void appendLine(std::string& lines, bool& first, const std::string& line) {
  if (!first) lines += '\n';
  first = false;
  lines += line;
}

}  // namespace

std::string pangoEscaped(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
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

void printWaybarReport(std::ostream& out, const ScrapeReport& report, const PlaylistStore& store) {
  const std::string title = markupLine(utf8Text(report.title, ControlCharacters::replaced));
  std::string text = title;
  std::string tooltip;
  bool first = true;
  if (outputSettings.showTitle) appendLine(tooltip, first, title);
  bool newest = true;
  forEachRecentEntry(store, [&](const PlaylistEntry& entry) {
    const std::string line = markupLine(formatEntryUtf8(entry));
    if (newest) text = line;
    newest = false;
    appendLine(tooltip, first, line);
  });
  printObject(out, text, tooltip, statusClass(report.outcome));
}

void listEntriesWaybar(std::ostream& out, const PlaylistStore& store) {
  std::string lines;
  std::string newest;
  bool first = true;
  for (const PlaylistEntry& entry : store.entries()) {
    newest = markupLine(formatListLineUtf8(entry));
    appendLine(lines, first, newest);
  }
  printObject(out, newest, lines, kListClass);
}
