/*
 * Merges another history into this one, choosing the reader by the first bytes of the file rather
 * than by its name. Both readers go over the source twice: a first pass checks it all, and only
 * then is the target opened for writing and filled inside one transaction. A failure on the way
 * returns before the commit, as a fresh result whose text blames either the file or this history.
 * The text helpers at the end turn CSV cells back into the instants and station bytes that a
 * recorded play holds.
 */
#include "history/history_import.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "history/history_database.h"
#include "history/history_recorder.h"
#include "history/history_recording.h"
#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/file_status.h"
#include "platform/time_zone.h"
#include "text/unicode_text.h"

namespace {

// The explicit length keeps the closing NUL in the view; without it the view would end after 15
// characters.
constexpr std::string_view kDatabaseMagic("SQLite format 3\0", 16);
constexpr std::string_view kCsvHeader = "start,time,artist,title,show";
constexpr std::size_t kCsvColumns = 5;
// The import's page cache: a history of a million plays is about 100 MiB.
constexpr std::int64_t kImportCache = std::int64_t{256} << 20;
// The instants the history can print, 1900-01-01 to 9999-12-31 (UTC).
constexpr std::int64_t kEarliestInstant = -2208988800;
constexpr std::int64_t kLatestInstant = 253402300799;

// The digits of `text` from `at` on, `count` of them; nothing unless all are.
std::optional<int> digitsAt(const std::string& text, std::size_t at, std::size_t count) {
  // Reads without a bounds check, so the caller must know that `at + count` lies within the text.
  // A sign or a blank is refused like a letter, so the value is never negative.
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

HistoryImport refused(const std::string& why, bool historyFailed = false) {
  // Built anew, so counts gathered before a failure do not reach the caller.
  HistoryImport result;
  result.why = why;
  result.historyFailed = historyFailed;
  return result;
}

// Why the history at `path` could not take the import.
HistoryImport historyRefused(const HistoryDatabase& database) {
  const HistoryFault fault =
      database.fault() == HistoryFault::none ? HistoryFault::failed : database.fault();
  return refused(historyFaultText(fault), true);
}

// Why the file to import could not be read to its end.
HistoryImport sourceRefused(const HistoryDatabase& source) {
  return refused(historyFaultText(source.fault() == HistoryFault::none ? HistoryFault::corrupt
                                                                       : source.fault()));
}

HistoryImport importDatabase(const std::string& databasePath, const std::string& file) {
  HistoryDatabase source(file, HistoryDatabase::Access::read, kHistoryWait);
  if (!source.usable()) {
    const HistoryFault fault =
        source.fault() == HistoryFault::none ? HistoryFault::unreadable : source.fault();
    return refused(historyFaultText(fault));
  }
  // The whole file is read once before this history is touched, so that a
  // file refused leaves it as it was, even when there was none.
  std::optional<std::int64_t> badRow;
  // A bad row is looked at before `readable`, because its row number says more than a general
  // fault.
  const bool readable = source.firstBadPlay(badRow);
  if (badRow) return refused("holds no play in row " + std::to_string(*badRow) + " of its plays");
  // Fetched before the target is opened too, so that a source whose stretches cannot be read also
  // changes nothing.
  const std::optional<std::vector<HistoryGap>> watched = source.watchedStretches();
  if (!readable || !watched) return sourceRefused(source);
  HistoryDatabase target(databasePath, HistoryDatabase::Access::write, kHistoryWait);
  if (!target.keepInMemory(kImportCache) || !target.begin()) return historyRefused(target);
  HistoryImport result;
  // Starts true so that a source without plays does not pass for a failed write. It is tested
  // before `read`, so that a write that fails is blamed on this history and not on the file.
  bool written = true;
  const bool read = source.forEachPlay(
      [&](const HistoryPlay& play) {
        bool added = false;
        written = target.importPlay(play, added);
        ++(added ? result.added : result.known);
        return written;
      },
      badRow);
  if (!written) return historyRefused(target);
  // The first pass found every row good, but the file is read again here and may have changed
  // since; returning now skips the commit.
  if (!read || badRow) return sourceRefused(source);
  for (const HistoryGap& stretch : *watched) {
    if (!target.recordWatched(stretch.from, stretch.to)) return historyRefused(target);
  }
  if (!target.commit()) return historyRefused(target);
  // Set only after the commit has succeeded, so `done` never stands for plays that were not
  // stored.
  result.done = true;
  return result;
}

// One record of a CSV export as a play, or nothing when it is none; its
// search text only `withSearch`, which checking a record needs not.
std::optional<HistoryPlay> playOfRecord(const std::string& record, std::int64_t now,
                                        bool withSearch) {
  const std::optional<std::vector<std::string>> fields = csvFields(record);
  if (!fields || fields->size() != kCsvColumns) return std::nullopt;
  const std::string& start = (*fields)[0];
  HistoryPlay play;
  // An empty start is a play without one; a start that is there but cannot be read spoils the
  // whole record.
  if (!start.empty()) {
    play.start = instantOfIsoText(start);
    if (!play.start) return std::nullopt;
  }
  const std::optional<std::string> timeCell = stationBytesOf((*fields)[1]);
  const std::optional<std::string> artist = stationBytesOf((*fields)[2]);
  const std::optional<std::string> title = stationBytesOf((*fields)[3]);
  const std::optional<std::string> show = stationBytesOf((*fields)[4]);
  if (!timeCell || !artist || !title || !show) return std::nullopt;
  play.timeCell = *timeCell;
  play.artist = *artist;
  play.title = *title;
  // An empty cell leaves the show unset instead of storing an empty name.
  if (!show->empty()) play.show = *show;
  // The export holds no clock of the run that saw it: its start, or now.
  play.firstSeen = play.start.value_or(now);
  if (withSearch) play.searchText = searchTextOf(play.artist, play.title);
  return play;
}

HistoryImport importCsv(const std::string& databasePath, std::ifstream& in) {
  // Taken once for both passes, so that all plays without a start get the same `firstSeen`.
  const std::int64_t now = wallClockSeconds();
  std::string line;
  // Every record is read once before this history is touched, so that a
  // file refused leaves it as it was, even when there was none.
  std::getline(in, line);
  for (std::size_t number = 2; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!playOfRecord(line, now, false))
      return refused("holds no play in line " + std::to_string(number));
  }
  // The loop also ends at the plain end of the file, which sets the eof and fail bits; only the
  // bad bit tells a read error.
  if (in.bad()) return refused(historyFaultText(HistoryFault::unreadable));
  // The fail bit left by the last getline would make the seek fail, and the second pass would then
  // see no records.
  in.clear();
  in.seekg(0);
  HistoryDatabase target(databasePath, HistoryDatabase::Access::write, kHistoryWait);
  if (!target.keepInMemory(kImportCache) || !target.begin()) return historyRefused(target);
  HistoryImport result;
  std::getline(in, line);
  for (std::size_t number = 2; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::optional<HistoryPlay> play = playOfRecord(line, now, true);
    // Checked again because the file is read anew; the plays already imported stay uncommitted.
    if (!play) return refused("holds no play in line " + std::to_string(number));
    bool added = false;
    if (!target.importPlay(*play, added, true)) return historyRefused(target);
    ++(added ? result.added : result.known);
  }
  if (in.bad()) return refused(historyFaultText(HistoryFault::unreadable));
  if (!target.commit()) return historyRefused(target);
  result.done = true;
  return result;
}

}  // namespace

std::optional<std::int64_t> instantOfIsoText(const std::string& text) {
  // 2026-12-22T00:41:00+01:00
  if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || (text[19] != '+' && text[19] != '-') || text[22] != ':') {
    return std::nullopt;
  }
  // The length and separators checked above keep all these positions inside the text.
  const std::optional<int> year = digitsAt(text, 0, 4);
  const std::optional<int> month = digitsAt(text, 5, 2);
  const std::optional<int> day = digitsAt(text, 8, 2);
  const std::optional<int> hour = digitsAt(text, 11, 2);
  const std::optional<int> minute = digitsAt(text, 14, 2);
  const std::optional<int> second = digitsAt(text, 17, 2);
  const std::optional<int> offsetHours = digitsAt(text, 20, 2);
  const std::optional<int> offsetMinutes = digitsAt(text, 23, 2);
  if (!year || !month || !day || !hour || !minute || !second || !offsetHours || !offsetMinutes) {
    return std::nullopt;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
      *second > 60 || *offsetHours > 23 || *offsetMinutes > 59) {
    return std::nullopt;
  }
  const CivilTime civil = {*year, *month, *day, *hour, *minute, *second};
  // A day the month does not have carries over into the next: not a date.
  if (!(utcCivilTimeAt(utcSecondsOf(civil)) == civil) && *second != 60) return std::nullopt;
  // In seconds: "-05:30" gives (5 * 60 + 30) * 60 = 19800.
  const std::int64_t offset = (*offsetHours * 60 + *offsetMinutes) * 60;
  // A zone ahead of UTC shows a later clock, so "+" is subtracted: 00:41 at +01:00 is 23:41 UTC
  // the day before.
  const std::int64_t instant = utcSecondsOf(civil) - (text[19] == '+' ? offset : -offset);
  // The range applies to the UTC instant, not to the year as written: 1900-01-01T00:00:00+01:00
  // still lies in 1899 and is refused.
  if (instant < kEarliestInstant || instant > kLatestInstant) return std::nullopt;
  return instant;
}

std::optional<std::vector<std::string>> csvFields(const std::string& record) {
  // Begins with one empty field and adds one per comma, so an empty record has one field and a
  // trailing comma yields a last empty one.
  std::vector<std::string> fields(1);
  std::size_t at = 0;
  while (at < record.size()) {
    if (record[at] == ',') {
      fields.emplace_back();
      ++at;
    } else if (record[at] == '"' && fields.back().empty() && (at == 0 || record[at - 1] == ',')) {
      // A quoted field runs to the quote that no second quote follows.
      for (++at;; ++at) {
        if (at == record.size()) return std::nullopt;
        if (record[at] != '"') {
          fields.back() += record[at];
        } else if (at + 1 < record.size() && record[at + 1] == '"') {
          // A doubled quote stands for one: "say ""hi""" in quotes reads as say "hi". The extra
          // step skips the second of the pair.
          fields.back() += '"';
          ++at;
        } else {
          break;
        }
      }
      ++at;
      // Only a comma or the end may follow a closing quote. The comma is left for the outer loop,
      // which opens the next field with it.
      if (at < record.size() && record[at] != ',') return std::nullopt;
    } else if (record[at] == '"') {
      return std::nullopt;
    } else {
      fields.back() += record[at++];
    }
  }
  return fields;
}

std::optional<std::string> stationBytesOf(const std::string& utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 0;
    const char32_t point = codePointAt(utf8, at, length);
    // The decoder's replacement character may also stand in the text itself, as the bytes EF BF
    // BD; only when other bytes gave it is the text broken.
    if (point == kReplacementCharacter && utf8.compare(at, length, "\xEF\xBF\xBD") != 0) {
      return std::nullopt;
    }
    at += length;
    unsigned char byte = 0;
    if (point == '&') {
      // Comes before the code page lookup, which would keep "&" as a plain byte; text that merely
      // looks like a reference would then be decoded as one.
      bytes += "&amp;";
    } else if (ansiByteOf(point, byte)) {
      bytes += static_cast<char>(byte);
    } else {
      // Room enough: the highest code point, 10FFFF, takes ten characters and the NUL.
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(point));
      bytes += reference;
    }
  }
  return bytes;
}

HistoryImport importHistory(const std::string& databasePath, const std::string& file) {
  const PathStatus status = pathStatus(file);
  if (!status.exists) return refused(historyFaultText(HistoryFault::unreadable));
  if (!status.regular) return refused("is no regular file");
  if (status.size == 0) return refused("is empty");
  std::ifstream in(file, std::ios::binary);
  std::string head(kDatabaseMagic.size(), '\0');
  in.read(&head[0], static_cast<std::streamsize>(head.size()));
  // A file shorter than 16 bytes leaves padding behind what was read; cut to the real count, it
  // cannot equal the magic.
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (head == kDatabaseMagic) return importDatabase(databasePath, file);
  // A short read sets the fail bit, which would stop the seek and the getline below.
  in.clear();
  in.seekg(0);
  std::string header;
  std::getline(in, header);
  if (!header.empty() && header.back() == '\r') header.pop_back();
  // The header must match exactly, so other columns, another order or a byte order mark are
  // refused. A file of the header alone passes and adds nothing.
  if (!in || header != kCsvHeader) {
    return refused("is neither a history database nor a history csv export");
  }
  // Back to the header, since importCsv skips the first line itself.
  in.seekg(0);
  return importCsv(databasePath, in);
}
