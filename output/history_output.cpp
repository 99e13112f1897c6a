/*
 * Turns plays, stretches not watched and song counts into text lines, one-line JSON arrays or CSV
 * records. The line printers make a PlaylistEntry of a play or count and leave its layout to the
 * function pointer passed in, while the JSON and CSV printers decode the texts here and then hand
 * them to jsonString or csvField. Decoding comes before quoting, so a quote or comma that decoding
 * brings out is escaped like one that was stored. Times pass through localMinuteText or
 * localIsoText, which read the local zone through zonedTimeAt.
 */
#include "output/history_output.h"

#include <cstdio>
#include <cstdlib>

#include "output/csv_output.h"
#include "output/json_output.h"
#include "output/utf8_output.h"
#include "platform/time_zone.h"

namespace {

constexpr const char* kCsvLineEnd = "\r\n";
// JSON escapes a control character; CSV, read on terminals too, shows it as
// U+FFFD, as the text forms do.
constexpr ControlCharacters kEscaped = ControlCharacters::kept;
constexpr ControlCharacters kCsvShown = ControlCharacters::replaced;
constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kMinutesPerHour = 60;

// The entry whose %t is the play's start, or its time cell without one.
PlaylistEntry entryOf(const HistoryPlay& play) {
  // The texts go in as stored, without the decoding that playObject and the CSV records do.
  return {play.start ? localMinuteText(*play.start) : play.timeCell, play.artist, play.title};
}

PlaylistEntry entryOf(const SongCount& count) {
  // A count has no time cell to fall back on, so a song without a last start gets an empty %t.
  return {count.lastStart ? localMinuteText(*count.lastStart) : std::string(), count.artist,
          count.title};
}

std::string jsonStart(const std::optional<std::int64_t>& start) {
  return start ? jsonString(localIsoText(*start)) : "null";
}

std::string playObject(const HistoryPlay& play) {
  // The time cell and the show are only decoded, while the artist and title are converted as well.
  // kEscaped lets control characters through to jsonString, which writes them as escapes.
  return "{\"start\": " + jsonStart(play.start) +
         ", \"time\": " + jsonString(utf8Text(play.timeCell, kEscaped)) +
         ", \"artist\": " + jsonString(convertTextUtf8(play.artist, kEscaped)) +
         ", \"title\": " + jsonString(convertTextUtf8(play.title, kEscaped)) +
         ", \"show\": " + (play.show ? jsonString(utf8Text(*play.show, kEscaped)) : "null") + "}";
}

std::string gapObject(const HistoryGap& gap) {
  // The outer object has not_watched as its one key, so a reader can tell a stretch from a play,
  // which has no such key.
  return "{\"not_watched\": {\"from\": " + jsonString(localIsoText(gap.from)) +
         ", \"to\": " + jsonString(localIsoText(gap.to)) + "}}";
}

// Writes `lines` in a JSON array, one line in all.
template <typename Items, typename Object>
void printJsonArray(std::ostream& out, const Items& items, Object object) {
  // The array is built whole and written at once; no items give "[]" and a line end.
  std::string json = "[";
  bool first = true;
  for (const auto& item : items) {
    if (!first) json += ", ";
    first = false;
    json += object(item);
  }
  out << json << "]\n" << std::flush;
}

void printCsvLine(std::ostream& out, std::initializer_list<std::string> fields) {
  // csvField quotes a field before the commas go in, so a comma inside a text is not taken for a
  // separator. An empty field still gets its comma, which keeps the columns in place.
  std::string line;
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) line += ',';
    first = false;
    line += csvField(field);
  }
  out << line << kCsvLineEnd << std::flush;
}

}  // namespace

std::string localMinuteText(std::int64_t unixSeconds) {
  const CivilTime civil = zonedTimeAt(unixSeconds).civil;
  char text[32];
  // The seconds are dropped, not rounded: 08:15:59 gives 08:15.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", civil.year, civil.month, civil.day,
                civil.hour, civil.minute);
  return text;
}

std::string localIsoText(std::int64_t unixSeconds) {
  // One call gives the clock fields and the offset of the same instant, so they belong together on
  // either side of a daylight saving change.
  const ZonedTime zoned = zonedTimeAt(unixSeconds);
  const CivilTime& civil = zoned.civil;
  // The sign is printed on its own, so the parts come from the absolute offset: -12600 s gives 210
  // minutes, 210 / 60 = 3 and 210 % 60 = 30, printed as -03:30. Dividing the negative value would
  // put a minus in both parts.
  const std::int64_t offsetMinutes = std::llabs(zoned.utcOffsetSeconds) / kSecondsPerMinute;
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", civil.year,
                civil.month, civil.day, civil.hour, civil.minute, civil.second,
                zoned.utcOffsetSeconds < 0 ? '-' : '+',
                static_cast<int>(offsetMinutes / kMinutesPerHour),
                static_cast<int>(offsetMinutes % kMinutesPerHour));
  return text;
}

std::string notWatchedLine(const HistoryGap& gap) {
  return "-- not watched from " + localMinuteText(gap.from) + " to " + localMinuteText(gap.to) +
         " --";
}

void printHistoryLines(std::ostream& out, const std::vector<HistoryItem>& items,
                       std::string (*entryLine)(const PlaylistEntry&),
                       std::string (*plainLine)(const std::string&)) {
  for (const HistoryItem& item : items) {
    // An item without a play must hold a gap, which is dereferenced unchecked.
    out << (item.play ? entryLine(entryOf(*item.play)) : plainLine(notWatchedLine(*item.gap)))
        << '\n'
        << std::flush;
  }
}

void printSongCountLines(std::ostream& out, const std::vector<SongCount>& counts,
                         std::string (*entryLine)(const PlaylistEntry&)) {
  for (const SongCount& count : counts) {
    // entryLine gets the entry without the count, so a width it keeps to does not include this
    // prefix.
    out << count.count << "x  " << entryLine(entryOf(count)) << '\n' << std::flush;
  }
}

void printHistoryJson(std::ostream& out, const std::vector<HistoryItem>& items) {
  printJsonArray(out, items, [](const HistoryItem& item) {
    return item.play ? playObject(*item.play) : gapObject(*item.gap);
  });
}

void printSongCountsJson(std::ostream& out, const std::vector<SongCount>& counts) {
  printJsonArray(out, counts, [](const SongCount& count) {
    return "{\"count\": " + std::to_string(count.count) +
           ", \"artist\": " + jsonString(convertTextUtf8(count.artist, kEscaped)) +
           ", \"title\": " + jsonString(convertTextUtf8(count.title, kEscaped)) +
           ", \"last_start\": " + jsonStart(count.lastStart) + "}";
  });
}

void printHistoryCsv(std::ostream& out, const std::vector<HistoryItem>& items) {
  // The header goes out even when there are no items.
  printCsvLine(out, {"start", "time", "artist", "title", "show"});
  for (const HistoryItem& item : items) {
    // The columns describe a play and have no place for the two ends of a stretch.
    if (!item.play) continue;
    const HistoryPlay& play = *item.play;
    // An unknown start and a missing show become empty fields, so a record has five fields
    // whatever the play lacks.
    printCsvLine(out, {play.start ? localIsoText(*play.start) : std::string(),
                       utf8Text(play.timeCell, kCsvShown), convertTextUtf8(play.artist, kCsvShown),
                       convertTextUtf8(play.title, kCsvShown),
                       play.show ? utf8Text(*play.show, kCsvShown) : ""});
  }
}

void printSongCountsCsv(std::ostream& out, const std::vector<SongCount>& counts) {
  printCsvLine(out, {"count", "artist", "title", "last_start"});
  for (const SongCount& count : counts) {
    printCsvLine(out, {std::to_string(count.count), convertTextUtf8(count.artist, kCsvShown),
                       convertTextUtf8(count.title, kCsvShown),
                       count.lastStart ? localIsoText(*count.lastStart) : std::string()});
  }
}
