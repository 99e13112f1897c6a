#include "output/csv_output.h"

#include "output/console_output.h"
#include "output/utf8_output.h"

namespace {

constexpr const char* kCsvHeader = "time,artist,title\r\n";
constexpr const char* kCsvLineEnd = "\r\n";
// A record is read on terminals too: no control character of a song reaches
// one, and each record stays on its line.
constexpr ControlCharacters kShown = ControlCharacters::replaced;

void printRecord(std::ostream& out, const std::string& time, const std::string& artist,
                 const std::string& title) {
  std::string record = csvField(time);
  record += ',';
  record += csvField(artist);
  record += ',';
  record += csvField(title);
  record += kCsvLineEnd;
  out << record << std::flush;
}

}  // namespace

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

void printCsvReport(std::ostream& out, const ScrapeReport&, const PlaylistStore& store) {
  out << kCsvHeader << std::flush;
  forEachRecentEntry(store, [&](const PlaylistEntry& entry) {
    printRecord(out, utf8Text(entry.time, kShown), convertTextUtf8(entry.artist, kShown),
                convertTextUtf8(entry.title, kShown));
  });
}

void listEntriesCsv(std::ostream& out, const PlaylistStore& store) {
  out << kCsvHeader << std::flush;
  for (const PlaylistEntry& entry : store.entries()) {
    printRecord(out, utf8Text(entry.time, kShown), utf8Text(entry.artist, kShown),
                utf8Text(entry.title, kShown));
  }
}
