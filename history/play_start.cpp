/*
 * Resolves the time cell of a station page to a UTC second in two stages. readCell splits the cell
 * into an optional weekday or date and a time of day, and candidatesOf lists the instants whose
 * local clocks could show that. resolvePlayStart then picks the candidate nearest to the clock,
 * and resolvePlayStartBelow the latest one not after the song above. PageStarts chains the two
 * down a page, carrying each start it finds into the next call, so its cells must come in page
 * order.
 */
#include "history/play_start.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/time_zone.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 1970-01-01 was a Thursday; weekdays count from Sunday = 0.
constexpr std::int64_t kEpochWeekday = 4;
constexpr int kDaysPerWeek = 7;

// At most one of `weekday` and `date` is set; both are empty for a time alone.
struct CellReading {
  std::optional<int> weekday;
  std::optional<CivilTime> date;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> result;
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) result.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) result.push_back(word);
  return result;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One trailing dot is dropped and the whole word must then match, so "MON." gives 1 while "Montag"
// gives nothing.
std::optional<int> weekdayOf(std::string word) {
  if (!word.empty() && word.back() == '.') word.pop_back();
  static const struct {
    const char* name;
    int weekday;
  } kNames[] = {
      {"so", 0},  {"mo", 1},  {"di", 2},  {"mi", 3},  {"do", 4},  {"fr", 5},
      {"sa", 6},  {"sun", 0}, {"mon", 1}, {"tue", 2}, {"wed", 3}, {"thu", 4},
      {"fri", 5}, {"sat", 6}, {"su", 0},  {"tu", 2},  {"we", 3},  {"th", 4},
  };
  const std::string name = lowered(word);
  for (const auto& entry : kNames) {
    if (name == entry.name) return entry.weekday;
  }
  return std::nullopt;
}

// Digits only, from `minimum` to `maximum` of them, and the value.
std::optional<int> number(const std::string& text, std::size_t minimum, std::size_t maximum) {
  // The upper bound also keeps the value within an int: callers ask for four digits at most.
  if (text.size() < minimum || text.size() > maximum) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Empty pieces are kept, so "8::15" yields "8", "" and "15", and readTime refuses the empty
// minute.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool readTime(const std::string& word, CellReading& reading) {
  const std::vector<std::string> parts = split(word, ':');
  if (parts.size() < 2 || parts.size() > 3) return false;
  const std::optional<int> hour = number(parts[0], 1, 2);
  const std::optional<int> minute = number(parts[1], 2, 2);
  // A missing second counts as 0, while a malformed one is empty and refuses the whole time.
  const std::optional<int> second = parts.size() == 3 ? number(parts[2], 2, 2) : 0;
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return false;
  reading.hour = *hour;
  reading.minute = *minute;
  reading.second = *second;
  return true;
}

std::optional<CivilTime> dateOf(const std::string& word) {
  const std::vector<std::string> parts = split(word, '.');
  if (parts.size() != 3) return std::nullopt;
  const std::optional<int> day = number(parts[0], 1, 2);
  const std::optional<int> month = number(parts[1], 1, 2);
  const std::optional<int> year = number(parts[2], 4, 4);
  if (!day || !month || !year || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  CivilTime date{*year, *month, *day, 0, 0, 0};
  // A day past the month's end would carry over into the next month.
  if (!(utcCivilTimeAt(utcSecondsOf(date)) == date)) return std::nullopt;
  return date;
}

std::optional<CellReading> readCell(std::string_view cell) {
  const std::vector<std::string> parts = words(cell);
  if (parts.empty() || parts.size() > 2) return std::nullopt;
  CellReading reading;
  // The time must be the last word, so "08:15 Uhr" is refused here.
  if (!readTime(parts.back(), reading)) return std::nullopt;
  if (parts.size() == 2) {
    reading.weekday = weekdayOf(parts[0]);
    // A word that is no weekday gets a second chance as a date; failing both refuses the cell
    // instead of falling back to its time alone.
    if (!reading.weekday) reading.date = dateOf(parts[0]);
    if (!reading.weekday && !reading.date) return std::nullopt;
  }
  return reading;
}

int weekdayOfDate(const CivilTime& date) {
  const std::int64_t days =
      utcSecondsOf({date.year, date.month, date.day, 0, 0, 0}) / kSecondsPerDay;
  // The second addition keeps dates before 1970 in 0 to 6, as a C++ remainder takes the sign of
  // its dividend. For 22 December 2026, day 20809, (20809 + 4) % 7 is 2, a Tuesday.
  return static_cast<int>(((days + kEpochWeekday) % kDaysPerWeek + kDaysPerWeek) % kDaysPerWeek);
}

// The instants whose local clocks show the cell's weekday, when it has one,
// and time, on the days from `days + 1` before the local date at `latest` to
// that date and the day after; a date's own instants for a cell with a date.
std::vector<std::int64_t> candidatesOf(const CellReading& reading, std::int64_t latest) {
  // A date fixes the day by itself, so `latest` plays no part and the result may lie after it.
  if (reading.date) {
    CivilTime civil = *reading.date;
    civil.hour = reading.hour;
    civil.minute = reading.minute;
    civil.second = reading.second;
    return instantsOf(civil);
  }
  const CivilTime latestDate = zonedTimeAt(latest).civil;
  std::vector<std::int64_t> candidates;
  // Reaching back a full week matters when today's weekday matches but its time is too late: the
  // same weekday seven days earlier must be on the list.
  for (int daysBack = -1; daysBack <= kDaysPerWeek + 1; ++daysBack) {
    const CivilTime day = utcCivilTimeAt(
        utcSecondsOf({latestDate.year, latestDate.month, latestDate.day - daysBack, 0, 0, 0}));
    if (reading.weekday && weekdayOfDate(day) != *reading.weekday) continue;
    const CivilTime civil{day.year,     day.month,      day.day,
                          reading.hour, reading.minute, reading.second};
    // A time in an autumn fold adds two instants. The list runs from newer days to older ones and
    // is not sorted by instant, so callers look through all of it.
    for (const std::int64_t instant : instantsOf(civil)) candidates.push_back(instant);
  }
  return candidates;
}

// The earliest instant of a cell with a date, where none fits the rule.
std::optional<std::int64_t> dateFallback(const CellReading& reading,
                                         const std::vector<std::int64_t>& candidates) {
  if (!reading.date || candidates.empty()) return std::nullopt;
  return *std::min_element(candidates.begin(), candidates.end());
}

std::int64_t distance(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

}  // namespace

std::optional<std::int64_t> resolvePlayStart(std::string_view cell, std::int64_t nowUnixSeconds) {
  const std::optional<CellReading> reading = readCell(cell);
  if (!reading) return std::nullopt;
  // For "Di 09:30" seen on Tuesday at 08:20 the limit is 09:20, so today's 09:30 is skipped and
  // last Tuesday's is taken.
  const std::int64_t limit = nowUnixSeconds + kStationClockLeadSeconds;
  const std::vector<std::int64_t> candidates = candidatesOf(*reading, limit);
  std::optional<std::int64_t> best;
  for (const std::int64_t instant : candidates) {
    if (instant > limit) continue;
    // On equal distance the earlier instant wins. With Berlin's 02:30 on 25 October 2026 seen at
    // 01:00 UTC, the passes at 00:30 and 01:30 UTC are both 30 minutes away, and 00:30 is taken.
    if (!best || distance(instant, nowUnixSeconds) < distance(*best, nowUnixSeconds) ||
        (distance(instant, nowUnixSeconds) == distance(*best, nowUnixSeconds) && instant < *best)) {
      best = instant;
    }
  }
  return best ? best : dateFallback(*reading, candidates);
}

std::optional<std::int64_t> resolvePlayStartBelow(std::string_view cell,
                                                  std::int64_t aboveUnixSeconds) {
  const std::optional<CellReading> reading = readCell(cell);
  if (!reading) return std::nullopt;
  const std::vector<std::int64_t> candidates = candidatesOf(*reading, aboveUnixSeconds);
  std::optional<std::int64_t> best;
  for (const std::int64_t instant : candidates) {
    // An equal instant is allowed, since two songs may show the same minute. Below a start at
    // 00:02, "23:58" falls on the evening before.
    if (instant <= aboveUnixSeconds && (!best || instant > *best)) best = instant;
  }
  return best ? best : dateFallback(*reading, candidates);
}

std::optional<std::int64_t> PageStarts::next(std::string_view cell) {
  // A cell the same as the one above resolves to the same start.
  if (any_ && cell == previousCell_) return previousStart_;
  // Until a cell has been resolved there is no bound, so the clock decides, even if unreadable
  // cells came first.
  const std::optional<std::int64_t> start =
      above_ ? resolvePlayStartBelow(cell, *above_) : resolvePlayStart(cell, now_);
  // Tells a first call from a repeated empty cell, as `previousCell_` starts out empty too.
  any_ = true;
  // Copied, because the text behind the view need not outlive this call.
  previousCell_ = std::string(cell);
  previousStart_ = start;
  // A song whose cell cannot be read bounds nothing below it.
  if (start) above_ = start;
  return start;
}
