/*
 * Holds the walks, layouts and time texts that the output forms share. The print functions own the
 * order, separators and flushing of lines, and call the line functions handed in by a form for the
 * text itself. Plays and song counts are first turned into a PlaylistEntry, so the function that
 * prints a store entry also prints them. A print function that goes through many times creates one
 * LocalClocks and passes it down to each conversion.
 */
#include "output/form_parts.h"

#include <cstdio>
#include <cstdlib>

#include "platform/time_zone.h"
#include "text/unicode_text.h"

namespace {

constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kMinutesPerHour = 60;

}  // namespace

void forEachRecentEntry(const OutputSettings& settings, const PlaylistStore& store,
                        const std::function<void(const PlaylistEntry&)>& visit) {
  const StoredEntries entries = store.entries();
  std::uint32_t visited = 0;
  // The store gives its entries oldest first, hence the reverse walk. An itemCount of 0 visits
  // nothing.
  for (auto it = entries.rbegin(); it != entries.rend() && visited < settings.itemCount;
       ++it, ++visited) {
    visit(*it);
  }
}

// One pass over the pattern: inserted texts go straight to the result and are never scanned, so a
// "%s" inside an artist is printed as it is.
std::string expandPattern(const std::string& pattern, const std::string& time,
                          const std::string& artist, const std::string& title) {
  std::string result;
  result.reserve(pattern.size() + time.size() + artist.size() + title.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      // The bytes up to the next escape go in one piece.
      const std::size_t next = pattern.find('%', i);
      const std::size_t end = next == std::string::npos ? pattern.size() : next;
      result.append(pattern, i, end - i);
      // The loop's ++i then lands on the "%": for "ab%t" `end` is 2, i becomes 1 and then 2. `end`
      // is greater than i here, because the byte at i is no "%", so the subtraction cannot wrap.
      i = end - 1;
      continue;
    }
    // A "%" with nothing behind it is dropped: "100%" prints "100".
    if (i + 1 == pattern.size()) break;
    switch (pattern[++i]) {
      case '%':
        result.push_back('%');
        break;
      case 'a':
      case 'A':
        result += artist;
        break;
      case 's':
      case 'S':
        result += title;
        break;
      case 't':
      case 'T':
        result += time;
        break;
      default:
        break;
    }
  }
  return result;
}

std::string utf8Pattern(const std::string& pattern) {
  std::string result;
  result.reserve(pattern.size());
  for (std::size_t at = 0; at < pattern.size();) {
    std::size_t length = 0;
    const char32_t point = codePointAt(pattern, at, length);
    // Every escape that means something is "%" and an ASCII letter or "%";
    // "%" and any other character are dropped together, the whole character.
    if (point == '%' && at + 1 < pattern.size()) {
      std::size_t nextLength = 0;
      const char32_t next = codePointAt(pattern, at + 1, nextLength);
      // expandPattern works on bytes and would drop only the first one of such a character: from
      // "%" and C3 A9 it would leave a stray A9, which is not valid UTF-8.
      if (next >= 0x80) {
        at += 1 + nextLength;
        continue;
      }
      // Both bytes are taken at once so that the second "%" of "%%" is not read again as the start
      // of an escape, which would swallow a character beyond ASCII that follows it.
      result.append(pattern, at, 2);
      at += 2;
      continue;
    }
    // A lone "%" at the end also comes through here and is left for expandPattern to drop.
    appendUtf8(result, point);
    at += length;
  }
  return result;
}

std::string composeEntry(const std::string& pattern, const std::string& time,
                         const std::string& artist, const std::string& title) {
  // With one text missing the pattern is not used at all, so the time and any fixed text in it are
  // left out too. When both are empty the result is the empty title.
  if (artist.empty()) return title;
  if (title.empty()) return artist;
  return expandPattern(pattern, time, artist, title);
}

void printRecentEntries(std::ostream& out, const OutputSettings& settings,
                        const PlaylistStore& store, EntryLine line) {
  bool first = true;
  forEachRecentEntry(settings, store, [&](const PlaylistEntry& entry) {
    if (!first) out << '\n' << std::flush;
    first = false;
    out << line(settings, entry) << std::flush;
  });
}

void printLinesReport(std::ostream& out, const OutputSettings& settings, const ScrapeReport& report,
                      const PlaylistStore& store, PlainLine titleLine, EntryLine entryLine) {
  // The title's line end is written here and not as a separator, so it is there even when no entry
  // follows.
  if (settings.showTitle) out << titleLine(settings, report.title) << '\n' << std::flush;
  printRecentEntries(out, settings, store, entryLine);
}

void listEntries(std::ostream& out, const OutputSettings& settings, const PlaylistStore& store,
                 EntryLine line) {
  for (const PlaylistEntry& entry : store.entries()) {
    out << line(settings, entry) << '\n' << std::flush;
  }
}

namespace {

// `value` in decimal, at least `width` digits, zeros before.
void appendDigits(std::string& text, int value, std::size_t width) {
  // Filled from the last digit to the first and read backwards below; a 32-bit value needs at most
  // 10 places.
  char digits[16];
  std::size_t count = 0;
  // Negating the unsigned value also works for the smallest int, whose magnitude does not fit an
  // int.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  // The body runs at least once, so 0 still gives a digit.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && count < sizeof digits);
  // The sign does not count towards the width: -5 at width 4 gives "-0005".
  if (value < 0) text += '-';
  for (std::size_t pad = count; pad < width; ++pad) text += '0';
  while (count > 0) text += digits[--count];
}

std::string minuteText(const CivilTime& civil) {
  // The quick way below has a fixed number of places and would write the year 10000 as "0000", so
  // values that do not fit take the slower way through appendDigits.
  const bool usual = civil.year >= 0 && civil.year <= 9999 && civil.month >= 0 &&
                     civil.month <= 99 && civil.day >= 0 && civil.day <= 99 && civil.hour >= 0 &&
                     civil.hour <= 99 && civil.minute >= 0 && civil.minute <= 99;
  if (!usual) {
    std::string text;
    appendDigits(text, civil.year, 4);
    text += '-';
    appendDigits(text, civil.month, 2);
    text += '-';
    appendDigits(text, civil.day, 2);
    text += ' ';
    appendDigits(text, civil.hour, 2);
    text += ':';
    appendDigits(text, civil.minute, 2);
    return text;
  }
  // Written in place: `history` prints one such time a line, for every line.
  char text[] = "0000-00-00 00:00";
  // Fills a field from its right end, overwriting the zeros of the template: 2026 at 0 puts the 6
  // at index 3 first. Smaller values keep their leading zeros, and the offsets below must match
  // the template.
  const auto put = [&](std::size_t at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) {
      text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    }
  };
  put(0, civil.year, 4);
  put(5, civil.month, 2);
  put(8, civil.day, 2);
  put(11, civil.hour, 2);
  put(14, civil.minute, 2);
  // sizeof counts the terminator, which must not become part of the string: 17 - 1 = 16.
  return std::string(text, sizeof text - 1);
}

}  // namespace

std::string localMinuteText(std::int64_t unixSeconds) {
  return minuteText(zonedTimeAt(unixSeconds).civil);
}

std::string localMinuteText(std::int64_t unixSeconds, LocalClocks& clocks) {
  return minuteText(clocks.at(unixSeconds).civil);
}

std::string localIsoText(std::int64_t unixSeconds) {
  const ZonedTime zoned = zonedTimeAt(unixSeconds);
  const CivilTime& civil = zoned.civil;
  // The sign is printed on its own, so hours and minutes come from the absolute value: -12600
  // seconds are 210 minutes and print as "-03:30".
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

// For a single play; a loop should create one LocalClocks and call the other overload, as
// printHistoryLines does.
PlaylistEntry entryOfPlay(const HistoryPlay& play) {
  LocalClocks clocks;
  return entryOfPlay(play, clocks);
}

PlaylistEntry entryOfPlay(const HistoryPlay& play, LocalClocks& clocks) {
  return {play.start ? localMinuteText(*play.start, clocks) : play.timeCell, play.artist,
          play.title};
}

PlaylistEntry entryOfCount(const SongCount& count) {
  LocalClocks clocks;
  return entryOfCount(count, clocks);
}

PlaylistEntry entryOfCount(const SongCount& count, LocalClocks& clocks) {
  // A song with no known last start gets an empty time, so %t expands to nothing.
  return {count.lastStart ? localMinuteText(*count.lastStart, clocks) : std::string(), count.artist,
          count.title};
}

void printHistoryLines(std::ostream& out, const OutputSettings& settings,
                       const std::vector<HistoryItem>& items, EntryLine entryLine,
                       PlainLine plainLine) {
  // A query's lines are written together, flushed once at the end: a
  // history of many plays costs a write per buffer, not one per line.
  LocalClocks clocks;
  for (const HistoryItem& item : items) {
    // An item must hold a play or else a gap: without a play its gap is dereferenced.
    out << (item.play ? entryLine(settings, entryOfPlay(*item.play, clocks))
                      : plainLine(settings, notWatchedLine(*item.gap)))
        << '\n';
  }
  out << std::flush;
}

void printSongCountLines(std::ostream& out, const OutputSettings& settings,
                         const std::vector<SongCount>& counts, EntryLine entryLine) {
  LocalClocks clocks;
  for (const SongCount& count : counts) {
    // The count is written ahead of what `entryLine` returns, so the pattern and the form's own
    // conversion and cut apply only to the song after it.
    out << count.count << "x  " << entryLine(settings, entryOfCount(count, clocks)) << '\n';
  }
  out << std::flush;
}
