/*
 * Builds one line of JSON for a run's report, the stored songs, the history or the song counts.
 * The four functions that do so share the signatures of OutputFormat and are reached through the
 * table kJsonFormat. Each decodes its texts to UTF-8, shapes them into objects, joins these with
 * jsonArray and writes the line once it is complete. jsonString comes last for a text, as it needs
 * valid UTF-8 and must see the control characters that kEscaped has kept.
 */
#include "output/json_output.h"

#include <cstdio>

#include "output/form_parts.h"
#include "text/station_text.h"

namespace {

// JSON escapes the control characters itself.
constexpr ControlCharacters kEscaped = ControlCharacters::kept;

bool isPlainJsonByte(unsigned char byte) {
  // 0xC2 and 0xE2 end a run although they also lead characters that need no escape; jsonString
  // looks at the bytes after them to decide. The parameter is unsigned because a signed char from
  // 0x80 up would be negative and fail the first comparison.
  return byte >= 0x20 && byte != '"' && byte != '\\' && byte != 0x7F && byte != 0xC2 &&
         byte != 0xE2;
}

std::string unicodeEscape(unsigned point) {
  // Room for the backslash, the u, four digits and the closing zero, 7 bytes. The points passed in
  // are at most 0x2029; one above 0xFFFF would need a surrogate pair, two escapes.
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04X", point);
  return escape;
}

// `items` as one JSON array, each as `object` gives it.
template <typename Items, typename Object>
std::string jsonArray(const Items& items, Object object) {
  // The comma goes before each item but the first, so none is left at the end, which JSON forbids.
  std::string json = "[";
  bool first = true;
  for (const auto& item : items) {
    if (!first) json += ", ";
    first = false;
    json += object(item);
  }
  json += ']';
  return json;
}

// One song object; the texts are UTF-8 already.
std::string songObject(const std::string& time, const std::string& artist,
                       const std::string& title) {
  return "{\"time\": " + jsonString(time) + ", \"artist\": " + jsonString(artist) +
         ", \"title\": " + jsonString(title) + "}";
}

std::string jsonStart(const std::optional<std::int64_t>& start) {
  return start ? jsonString(localIsoText(*start)) : "null";
}

std::string playObject(const HistoryPlay& play, std::int32_t mode) {
  // The mode reaches the artist and title alone; the time cell and the show keep their case.
  return "{\"start\": " + jsonStart(play.start) +
         ", \"time\": " + jsonString(utf8Text(play.timeCell, kEscaped)) +
         ", \"artist\": " + jsonString(convertTextUtf8(play.artist, mode, kEscaped)) +
         ", \"title\": " + jsonString(convertTextUtf8(play.title, mode, kEscaped)) +
         ", \"show\": " + (play.show ? jsonString(utf8Text(*play.show, kEscaped)) : "null") + "}";
}

std::string gapObject(const HistoryGap& gap) {
  return "{\"not_watched\": {\"from\": " + jsonString(localIsoText(gap.from)) +
         ", \"to\": " + jsonString(localIsoText(gap.to)) + "}}";
}

void report(std::ostream& out, const OutputSettings& settings, const ScrapeReport& scraped,
            const PlaylistStore& store) {
  std::vector<PlaylistEntry> recent;
  // The entries arrive one by one through a callback and are copied into a vector, since jsonArray
  // loops over a container.
  forEachRecentEntry(settings, store, [&](const PlaylistEntry& entry) { recent.push_back(entry); });
  const std::string songs = jsonArray(recent, [&](const PlaylistEntry& entry) {
    return songObject(utf8Text(entry.time, kEscaped),
                      convertTextUtf8(entry.artist, settings.convertMode, kEscaped),
                      convertTextUtf8(entry.title, settings.convertMode, kEscaped));
  });
  // The run's title is decoded but not converted by convertMode, unlike the songs. The songs are
  // printed whatever the outcome, so a failed run still shows what the store holds.
  out << "{\"title\": " + jsonString(utf8Text(scraped.title, kEscaped)) +
             ", \"status\": " + jsonString(statusText(scraped.outcome)) + ", \"songs\": " + songs +
             "}\n"
      << std::flush;
}

void list(std::ostream& out, const OutputSettings&, const PlaylistStore& store) {
  // The settings parameter is there to match OutputFormat::list and has no name because nothing
  // here depends on it: utf8Text decodes without converting case.
  out << jsonArray(store.entries(),
                   [](const PlaylistEntry& entry) {
                     return songObject(utf8Text(entry.time, kEscaped),
                                       utf8Text(entry.artist, kEscaped),
                                       utf8Text(entry.title, kEscaped));
                   })
      << '\n'
      << std::flush;
}

void history(std::ostream& out, const OutputSettings& settings,
             const std::vector<HistoryItem>& items) {
  out << jsonArray(items,
                   [&](const HistoryItem& item) {
                     // An item without a play must hold a gap, which is dereferenced unchecked.
                     return item.play ? playObject(*item.play, settings.convertMode)
                                      : gapObject(*item.gap);
                   })
      << '\n'
      << std::flush;
}

void songCounts(std::ostream& out, const OutputSettings& settings,
                const std::vector<SongCount>& counts) {
  const std::int32_t mode = settings.convertMode;
  out << jsonArray(
             counts,
             [&](const SongCount& count) {
               // The count goes in as a bare JSON number, last_start as a string or null.
               return "{\"count\": " + std::to_string(count.count) +
                      ", \"artist\": " + jsonString(convertTextUtf8(count.artist, mode, kEscaped)) +
                      ", \"title\": " + jsonString(convertTextUtf8(count.title, mode, kEscaped)) +
                      ", \"last_start\": " + jsonStart(count.lastStart) + "}";
             })
      << '\n'
      << std::flush;
}

}  // namespace

// The order is that of OutputFormat's members, whose signatures all differ, so a swap does not
// compile. The extern declaration in the header gives this object external linkage, which a const
// at namespace scope lacks by itself.
const OutputFormat kJsonFormat = {report, list, history, songCounts};

std::string jsonString(const std::string& text) {
  std::string result;
  // Room for the text and its two quotes, enough when nothing is escaped; escapes make the string
  // grow.
  result.reserve(text.size() + 2);
  result += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A run of bytes that need no escape goes in at once: everything but the
    // quote, the backslash, the controls and the leads of U+0080-U+009F and
    // U+2028-U+2029.
    const std::size_t run = i;
    while (i < text.size() && isPlainJsonByte(static_cast<unsigned char>(text[i]))) ++i;
    result.append(text, run, i - run);
    if (i == text.size()) break;
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    // `continue` in these cases goes on with the for loop, whose ++i steps past the byte just
    // escaped. A byte without a short escape falls through to the tests below.
    switch (byte) {
      case '"':
        result += "\\\"";
        continue;
      case '\\':
        result += "\\\\";
        continue;
      case '\b':
        result += "\\b";
        continue;
      case '\f':
        result += "\\f";
        continue;
      case '\n':
        result += "\\n";
        continue;
      case '\r':
        result += "\\r";
        continue;
      case '\t':
        result += "\\t";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      result += unicodeEscape(byte);
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      // U+0080-U+009F, the C1 controls: 0xC2 and a continuation byte below 0xA0.
      result += unicodeEscape(static_cast<unsigned char>(text[++i]));
    } else if (byte == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      // U+2028 and U+2029, which a reader that splits lines on them would take
      // as line ends (JavaScript before ES2019 among them).
      result += unicodeEscape(0x2000 | (static_cast<unsigned char>(text[i + 2]) - 0x80));
      // For 0xE2 0x80 0xA8 the last byte gives 0xA8 - 0x80 = 0x28, and 0x2000 | 0x28 is 0x2028.
      // The loop's own ++i passes the third byte.
      i += 2;
    } else {
      // A 0xC2 or 0xE2 that leads another character comes here, as in the euro sign, 0xE2 0x82
      // 0xAC. The lead goes in alone and the next run takes the bytes after it.
      result.push_back(static_cast<char>(byte));
    }
  }
  result += '"';
  return result;
}

const char* statusText(ScrapeOutcome outcome) {
  switch (outcome) {
    case ScrapeOutcome::ok:
      return "ok";
    case ScrapeOutcome::connectionFailed:
      return "connection failed";
    case ScrapeOutcome::programException:
      return "program exception";
    case ScrapeOutcome::badAnswer:
      return "bad answer";
    case ScrapeOutcome::unrecognisedPage:
      return "unrecognised page";
  }
  // A value that matches no case gets the same text as programException.
  return "program exception";
}
