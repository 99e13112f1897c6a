#include "output/json_output.h"

#include <cstdio>

#include "output/console_output.h"
#include "output/utf8_output.h"

namespace {

// JSON escapes the control characters itself.
constexpr ControlCharacters kEscaped = ControlCharacters::kept;

std::string unicodeEscape(unsigned point) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04X", point);
  return escape;
}

// One song object; the texts are UTF-8 already.
std::string songObject(const std::string& time, const std::string& artist,
                       const std::string& title) {
  return "{\"time\": " + jsonString(time) + ", \"artist\": " + jsonString(artist) +
         ", \"title\": " + jsonString(title) + "}";
}

}  // namespace

std::string jsonString(const std::string& text) {
  std::string result = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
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
    } else {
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
  return "program exception";
}

void printJsonReport(std::ostream& out, const ScrapeReport& report, const PlaylistStore& store) {
  std::string json = "{\"title\": " + jsonString(utf8Text(report.title, kEscaped)) +
                     ", \"status\": " + jsonString(statusText(report.outcome)) + ", \"songs\": [";
  bool first = true;
  forEachRecentEntry(store, [&](const PlaylistEntry& entry) {
    if (!first) json += ", ";
    first = false;
    json += songObject(utf8Text(entry.time, kEscaped), convertTextUtf8(entry.artist, kEscaped),
                       convertTextUtf8(entry.title, kEscaped));
  });
  json += "]}\n";
  out << json << std::flush;
}

void listEntriesJson(std::ostream& out, const PlaylistStore& store) {
  std::string json = "[";
  bool first = true;
  for (const PlaylistEntry& entry : store.entries()) {
    if (!first) json += ", ";
    first = false;
    json += songObject(utf8Text(entry.time, kEscaped), utf8Text(entry.artist, kEscaped),
                       utf8Text(entry.title, kEscaped));
  }
  json += "]\n";
  out << json << std::flush;
}
