/*
 * Turns the text of a day or minute into a HistoryWhen, and that into the first and last UTC
 * second it covers. Parsing leaves "today", "yesterday" and a bare time relative, so the clock
 * matters only when firstSecondOf or lastSecondOf asks startOf for the local date. instantsOf then
 * maps the local reading to UTC. A caller that wants both ends of one span must pass the same
 * `nowUnixSeconds` twice, or a midnight between two clock readings moves "today".
 */
#include "history/history_when.h"

#include <cctype>

namespace {

constexpr std::int64_t kSecondsPerMinute = 60;

// The digits of `text` from `at`, `count` of them; nothing when one is not a digit.
std::optional<int> digits(const std::string& text, std::size_t at, std::size_t count) {
  // Too short a text gives nothing, so callers test the separators only after the digits behind
  // them were found.
  if (text.size() < at + count) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool readDate(const std::string& text, CivilTime& civil) {
  const std::optional<int> year = digits(text, 0, 4);
  const std::optional<int> month = digits(text, 5, 2);
  const std::optional<int> day = digits(text, 8, 2);
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return false;
  // Written even when the check below fails: 2026-02-30 comes back as 2 March, differs and is
  // refused.
  civil = {*year, *month, *day, 0, 0, 0};
  // A day past the month's end would carry over into the next month.
  return *month >= 1 && *month <= 12 && *day >= 1 && utcCivilTimeAt(utcSecondsOf(civil)) == civil;
}

bool readTime(const std::string& text, std::size_t at, CivilTime& civil) {
  const std::optional<int> hour = digits(text, at, 2);
  const std::optional<int> minute = digits(text, at + 3, 2);
  if (!hour || !minute || text[at + 2] != ':' || *hour > 23 || *minute > 59) return false;
  civil.hour = *hour;
  civil.minute = *minute;
  return true;
}

CivilTime localDate(std::int64_t nowUnixSeconds, int daysBack) {
  const CivilTime today = zonedTimeAt(nowUnixSeconds).civil;
  // Steps by calendar day, not by 86400 seconds. On 1 January one day back is day 0, which becomes
  // 31 December.
  return utcCivilTimeAt(utcSecondsOf({today.year, today.month, today.day - daysBack, 0, 0, 0}));
}

// The minute or the day that `when` names, at its start.
CivilTime startOf(const HistoryWhen& when, std::int64_t nowUnixSeconds) {
  switch (when.kind) {
    case HistoryWhen::Kind::today:
      return localDate(nowUnixSeconds, 0);
    case HistoryWhen::Kind::yesterday:
      return localDate(nowUnixSeconds, 1);
    case HistoryWhen::Kind::minuteToday: {
      CivilTime civil = localDate(nowUnixSeconds, 0);
      civil.hour = when.civil.hour;
      civil.minute = when.civil.minute;
      return civil;
    }
    case HistoryWhen::Kind::day:
    case HistoryWhen::Kind::minute:
      break;
  }
  return when.civil;
}

bool namesADay(const HistoryWhen& when) {
  return when.kind == HistoryWhen::Kind::day || when.kind == HistoryWhen::Kind::today ||
         when.kind == HistoryWhen::Kind::yesterday;
}

}  // namespace

std::optional<HistoryWhen> parseHistoryWhen(const std::string& text) {
  HistoryWhen when;
  if (text == "today") return when;
  if (text == "yesterday") {
    when.kind = HistoryWhen::Kind::yesterday;
    return when;
  }
  if (text.size() == 5 && readTime(text, 0, when.civil)) {
    when.kind = HistoryWhen::Kind::minuteToday;
    return when;
  }
  if (text.size() == 10 && readDate(text, when.civil)) {
    when.kind = HistoryWhen::Kind::day;
    return when;
  }
  // The date goes first, since readDate zeroes the hour and minute that readTime then fills.
  if (text.size() == 16 && (text[10] == ' ' || text[10] == 'T') &&
      readDate(text.substr(0, 10), when.civil) && readTime(text, 11, when.civil)) {
    when.kind = HistoryWhen::Kind::minute;
    return when;
  }
  return std::nullopt;
}

std::int64_t firstSecondOf(const HistoryWhen& when, std::int64_t nowUnixSeconds) {
  return instantsOf(startOf(when, nowUnixSeconds)).front();
}

std::int64_t lastSecondOf(const HistoryWhen& when, std::int64_t nowUnixSeconds) {
  const CivilTime start = startOf(when, nowUnixSeconds);
  if (namesADay(when)) {
    // The next day's first second, less one: a day may have 23 or 25 hours.
    return instantsOf(
               utcCivilTimeAt(utcSecondsOf({start.year, start.month, start.day + 1, 0, 0, 0})))
               .front() -
           1;
  }
  // In an autumn fold back() is the later pass, so the span covers both passes and the time
  // between them.
  return instantsOf(start).back() + kSecondsPerMinute - 1;
}
