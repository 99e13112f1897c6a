/*
 * Writes the csv form, where each output is a header record followed by one record per entry, play
 * or song count. The fields are turned into UTF-8 first and then go through printRecord, which
 * quotes, joins and flushes them, so the quoting is decided on the final text. The header is
 * printed before the data is looked at, and so appears even when there is none.
 */
#include "output/csv_output.h"

#include <initializer_list>

#include "output/form_parts.h"
#include "text/station_text.h"

namespace {

constexpr const char* kCsvLineEnd = "\r\n";
// A record is read on terminals too: no control character of a song reaches
// one, and each record stays on its line.
constexpr ControlCharacters kShown = ControlCharacters::replaced;

void printRecord(std::ostream& out, std::initializer_list<std::string> fields) {
  std::string record;
  bool first = true;
  for (const std::string& field : fields) {
    // A flag, not a test for an empty record, decides on the comma: a play without start or show
    // must still give five fields, as in ",08:15,A,B,".
    if (!first) record += ',';
    first = false;
    record += csvField(field);
  }
  record += kCsvLineEnd;
  // Written in one piece and flushed, so a reader gets whole records as they come.
  out << record << std::flush;
}

void report(std::ostream& out, const OutputSettings& settings, const ScrapeReport&,
            const PlaylistStore& store) {
  printRecord(out, {"time", "artist", "title"});
  forEachRecentEntry(settings, store, [&](const PlaylistEntry& entry) {
    printRecord(out, {utf8Text(entry.time, kShown),
                      convertTextUtf8(entry.artist, settings.convertMode, kShown),
                      convertTextUtf8(entry.title, settings.convertMode, kShown)});
  });
}

// Uses utf8Text for artist and title too, so the conversion mode has no effect on a list.
void list(std::ostream& out, const OutputSettings&, const PlaylistStore& store) {
  printRecord(out, {"time", "artist", "title"});
  for (const PlaylistEntry& entry : store.entries()) {
    printRecord(out, {utf8Text(entry.time, kShown), utf8Text(entry.artist, kShown),
                      utf8Text(entry.title, kShown)});
  }
}

void history(std::ostream& out, const OutputSettings& settings,
             const std::vector<HistoryItem>& items) {
  const std::int32_t mode = settings.convertMode;
  printRecord(out, {"start", "time", "artist", "title", "show"});
  for (const HistoryItem& item : items) {
    if (!item.play) continue;
    const HistoryPlay& play = *item.play;
    // The start and the time cell are separate columns, so a play whose start is unknown still
    // shows the time as it was read.
    printRecord(out, {play.start ? localIsoText(*play.start) : std::string(),
                      utf8Text(play.timeCell, kShown), convertTextUtf8(play.artist, mode, kShown),
                      convertTextUtf8(play.title, mode, kShown),
                      play.show ? utf8Text(*play.show, kShown) : ""});
  }
}

void songCounts(std::ostream& out, const OutputSettings& settings,
                const std::vector<SongCount>& counts) {
  const std::int32_t mode = settings.convertMode;
  printRecord(out, {"count", "artist", "title", "last_start"});
  for (const SongCount& count : counts) {
    printRecord(out, {std::to_string(count.count), convertTextUtf8(count.artist, mode, kShown),
                      convertTextUtf8(count.title, mode, kShown),
                      count.lastStart ? localIsoText(*count.lastStart) : std::string()});
  }
}

}  // namespace

const OutputFormat kCsvFormat = {report, list, history, songCounts};

// `Foo, Bar` becomes `"Foo, Bar"` and `12" Mix` becomes `"12"" Mix"`; other texts are returned
// unchanged. Searching byte by byte works because in UTF-8 every byte of a character beyond ASCII
// is 0x80 or more and cannot look like a comma or a quote.
std::string csvField(const std::string& utf8) {
  bool quoted = false;
  for (const char c : utf8) quoted = quoted || c == ',' || c == '"' || c == '\r' || c == '\n';
  if (!quoted) return utf8;
  std::string field = "\"";
  for (const char c : utf8) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}
