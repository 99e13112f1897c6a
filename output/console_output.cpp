/*
 * Builds the console form from the shared layout functions and its own ways to make one line. The
 * shared functions decide the order and separators of lines and call back titleLine, entryLine or
 * listLine for the text. An entry is converted, then composed, and cut to settings.lineWidth last,
 * so the cut applies to the finished line.
 */
#include "output/console_output.h"

#include "output/form_parts.h"
#include "platform/code_page.h"
#include "text/line_width.h"
#include "text/station_text.h"

namespace {

std::string titleLine(const OutputSettings& settings, const std::string& title) {
  return fitConsoleLine(title, settings.lineWidth);
}

std::string entryLine(const OutputSettings& settings, const PlaylistEntry& entry) {
  return fitConsoleLine(formatEntry(settings, entry), settings.lineWidth);
}

// Takes only the width from the settings; the pattern and the conversion mode play no part in a
// list.
std::string listLine(const OutputSettings& settings, const PlaylistEntry& entry) {
  return fitConsoleLine(formatListLine(entry), settings.lineWidth);
}

void report(std::ostream& out, const OutputSettings& settings, const ScrapeReport& scraped,
            const PlaylistStore& store) {
  printLinesReport(out, settings, scraped, store, titleLine, entryLine);
}

void list(std::ostream& out, const OutputSettings& settings, const PlaylistStore& store) {
  listEntries(out, settings, store, listLine);
}

// A play as an entry line, a stretch not watched as a line of its own, cut
// like the title line.
void history(std::ostream& out, const OutputSettings& settings,
             const std::vector<HistoryItem>& items) {
  printHistoryLines(out, settings, items, entryLine, titleLine);
}

void songCounts(std::ostream& out, const OutputSettings& settings,
                const std::vector<SongCount>& counts) {
  printSongCountLines(out, settings, counts, entryLine);
}

}  // namespace

// Filled by position, so the order must follow the members of OutputFormat.
const OutputFormat kConsoleFormat = {report, list, history, songCounts};

std::string convertText(const std::string& text, std::int32_t mode) {
  // Case conversion comes first because it reads the station's bytes: in mode 1 \xC4 becomes \xE4,
  // and only then \x84 in the OEM code page.
  std::string result = convertCase(text, mode);
  ansiToOem(result);
  return result;
}

std::string formatEntry(const OutputSettings& settings, const PlaylistEntry& entry) {
  // Converted before composeEntry tests for empty texts: an artist of one backslash is empty after
  // mode 1, and the title then stands alone.
  const std::string title = convertText(entry.title, settings.convertMode);
  const std::string artist = convertText(entry.artist, settings.convertMode);
  return composeEntry(settings.linePattern, entry.time, artist, title);
}

std::string formatListLine(const PlaylistEntry& entry) {
  std::string line = entry.time + " ** " + entry.artist + " ** " + entry.title;
  // The joined line is translated as a whole, so the time is too, which formatEntry leaves as
  // stored.
  ansiToOem(line);
  return line;
}
