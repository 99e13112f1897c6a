#include "output/output_forms.h"

#include "output/console_output.h"
#include "output/csv_output.h"
#include "output/history_output.h"
#include "output/json_output.h"
#include "output/utf8_output.h"
#include "output/waybar_output.h"
#include "platform/locale_charset.h"
#include "text/line_width.h"

namespace {

// The console: the station's bytes in code page 850, references as written.
std::string consoleTitleLine(const std::string& title) {
  return fitConsoleLine(title, outputSettings.lineWidth);
}

std::string consoleEntryLine(const PlaylistEntry& entry) {
  return fitConsoleLine(formatEntry(entry), outputSettings.lineWidth);
}

std::string consoleListLine(const PlaylistEntry& entry) {
  return fitConsoleLine(formatListLine(entry), outputSettings.lineWidth);
}

// The title line (when shown), then the recent entries through the pattern.
void printTextReport(std::ostream& out, const OutputFormat& format, const ScrapeReport& report,
                     const PlaylistStore& store) {
  if (outputSettings.showTitle) out << format.titleLine(report.title) << '\n' << std::flush;
  printRecentEntries(out, store, format.entryLine);
}

void consoleReport(std::ostream& out, const ScrapeReport& report, const PlaylistStore& store) {
  printTextReport(out, outputFormat(OutputForm::console), report, store);
}

void consoleList(std::ostream& out, const PlaylistStore& store) {
  listEntries(out, store, consoleListLine);
}

// UTF-8 for a terminal: references decoded, controls replaced.
std::string utf8TitleLine(const std::string& title) {
  return fitUtf8Line(utf8Text(title, ControlCharacters::replaced), outputSettings.lineWidth);
}

std::string utf8EntryLine(const PlaylistEntry& entry) {
  return fitUtf8Line(formatEntryUtf8(entry), outputSettings.lineWidth);
}

std::string utf8ListLine(const PlaylistEntry& entry) {
  return fitUtf8Line(formatListLineUtf8(entry), outputSettings.lineWidth);
}

void utf8Report(std::ostream& out, const ScrapeReport& report, const PlaylistStore& store) {
  printTextReport(out, outputFormat(OutputForm::utf8), report, store);
}

void utf8List(std::ostream& out, const PlaylistStore& store) {
  listEntries(out, store, utf8ListLine);
}

// The history as lines: a play as an entry line, a stretch not watched as a
// line of its own, cut like the title line.
void consoleHistory(std::ostream& out, const std::vector<HistoryItem>& items) {
  printHistoryLines(out, items, consoleEntryLine, consoleTitleLine);
}

void consoleSongCounts(std::ostream& out, const std::vector<SongCount>& counts) {
  printSongCountLines(out, counts, consoleEntryLine);
}

void utf8History(std::ostream& out, const std::vector<HistoryItem>& items) {
  printHistoryLines(out, items, utf8EntryLine, utf8TitleLine);
}

void utf8SongCounts(std::ostream& out, const std::vector<SongCount>& counts) {
  printSongCountLines(out, counts, utf8EntryLine);
}

// One row for each OutputForm, in the order of its values. The data forms
// print whole records; their lines are the UTF-8 ones.
constexpr OutputFormat kOutputForms[] = {
    {consoleTitleLine, consoleEntryLine, consoleReport, consoleList, consoleHistory,
     consoleSongCounts},
    {utf8TitleLine, utf8EntryLine, utf8Report, utf8List, utf8History, utf8SongCounts},
    {utf8TitleLine, utf8EntryLine, printJsonReport, listEntriesJson, printHistoryJson,
     printSongCountsJson},
    {utf8TitleLine, utf8EntryLine, printWaybarReport, listEntriesWaybar, nullptr, nullptr},
    {utf8TitleLine, utf8EntryLine, printCsvReport, listEntriesCsv, printHistoryCsv,
     printSongCountsCsv},
};
static_assert(sizeof kOutputForms / sizeof kOutputForms[0] ==
                  static_cast<std::size_t>(OutputForm::csv) + 1,
              "one row for each output form");

}  // namespace

const OutputFormat& outputFormat(OutputForm form) {
  return kOutputForms[static_cast<std::size_t>(form)];
}

OutputForm chooseOutputForm(const OutputSettings& settings) {
  if (settings.form) return *settings.form;
  return localeCharsetIsUtf8() ? OutputForm::utf8 : OutputForm::console;
}
