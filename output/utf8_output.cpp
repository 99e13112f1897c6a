/*
 * Prints the utf8 form in three steps: each text is decoded and its controls replaced, the texts
 * are composed into a line, and the finished line is cut to settings.lineWidth last. The functions
 * in the form table hand a line maker to the shared printers. The two format functions return
 * uncut lines, so that the waybar form can cut and escape them itself.
 */
#include "output/utf8_output.h"

#include "output/form_parts.h"
#include "text/line_width.h"
#include "text/station_text.h"

namespace {

// A terminal shows this form: no control character of a song reaches it.
constexpr ControlCharacters kShown = ControlCharacters::replaced;

// The cut comes after the pattern is filled in, so the pattern's own text counts towards the width
// too.
std::string entryLine(const OutputSettings& settings, const PlaylistEntry& entry) {
  return fitUtf8Line(formatEntryUtf8(settings, entry), settings.lineWidth);
}

// Of the settings only the width matters here: list lines use neither the pattern nor the case
// mode.
std::string listLine(const OutputSettings& settings, const PlaylistEntry& entry) {
  return fitUtf8Line(formatListLineUtf8(entry), settings.lineWidth);
}

void report(std::ostream& out, const OutputSettings& settings, const ScrapeReport& scraped,
            const PlaylistStore& store) {
  printLinesReport(out, settings, scraped, store, utf8TitleLine, entryLine);
}

void list(std::ostream& out, const OutputSettings& settings, const PlaylistStore& store) {
  listEntries(out, settings, store, listLine);
}

void history(std::ostream& out, const OutputSettings& settings,
             const std::vector<HistoryItem>& items) {
  printHistoryLines(out, settings, items, entryLine, utf8TitleLine);
}

void songCounts(std::ostream& out, const OutputSettings& settings,
                const std::vector<SongCount>& counts) {
  printSongCountLines(out, settings, counts, entryLine);
}

}  // namespace

// Filled by position, so the order must stay that of OutputFormat's members.
const OutputFormat kUtf8Format = {report, list, history, songCounts};

std::string utf8TitleLine(const OutputSettings& settings, const std::string& title) {
  return fitUtf8Line(utf8Text(title, kShown), settings.lineWidth);
}

std::string formatEntryUtf8(const OutputSettings& settings, const PlaylistEntry& entry) {
  return composeEntry(utf8Pattern(settings.linePattern), utf8Text(entry.time, kShown),
                      convertTextUtf8(entry.artist, settings.convertMode, kShown),
                      convertTextUtf8(entry.title, settings.convertMode, kShown));
}

std::string formatListLineUtf8(const PlaylistEntry& entry) {
  // Grown in place: a million list lines make no temporary joins.
  std::string line;
  // The two separators take 8 of the 16 extra bytes; the rest is slack for characters that grow in
  // UTF-8.
  line.reserve(entry.time.size() + entry.artist.size() + entry.title.size() + 16);
  appendUtf8Text(line, entry.time, kShown);
  line += " ** ";
  appendUtf8Text(line, entry.artist, kShown);
  line += " ** ";
  appendUtf8Text(line, entry.title, kShown);
  return line;
}
