#pragma once
// Readers of what the UTF-8 forms print, for the writers' fuzz target and the
// output tests: UTF-8 validity, the string values of a JSON text, Pango
// markup's escapes undone, and CSV records (RFC 4180). Each reads strictly
// and says so when the text is not of its kind.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/unicode_text.h"

namespace output_checks {

// Valid UTF-8: U+FFFD only where written as its own three bytes.
inline bool isValidUtf8(std::string_view text) {
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    if (codePointAt(text, at, length) == kReplacementCharacter &&
        text.substr(at, 3) != "\xEF\xBF\xBD") {
      return false;
    }
  }
  return true;
}

// Whether `text` holds a character that a shown line must not: a control
// other than the tab, a line or paragraph separator, a bidirectional control,
// a noncharacter. Listed here once more, apart from the program's own list.
inline bool holdsUnshowable(std::string_view text) {
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    const char32_t p = codePointAt(text, at, length);
    if ((p < 0x20 && p != '\t') || (p >= 0x7F && p <= 0x9F)) return true;
    if (p == 0x2028 || p == 0x2029 || p == 0x061C || p == 0x200E || p == 0x200F) return true;
    if ((p >= 0x202A && p <= 0x202E) || (p >= 0x2066 && p <= 0x2069)) return true;
    if ((p >= 0xFDD0 && p <= 0xFDEF) || (p & 0xFFFE) == 0xFFFE) return true;
  }
  return false;
}

inline std::vector<std::string> splitLines(const std::string& text, char end = '\n') {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// The string values of a JSON text that StrictJson accepts, in order, their
// escapes decoded (object keys included); nothing for a broken escape.
inline std::optional<std::vector<std::string>> jsonStrings(std::string_view json) {
  std::vector<std::string> values;
  for (std::size_t at = 0; at < json.size(); ++at) {
    if (json[at] != '"') continue;
    std::string value;
    for (++at; at < json.size() && json[at] != '"'; ++at) {
      if (json[at] != '\\') {
        value.push_back(json[at]);
        continue;
      }
      if (++at >= json.size()) return std::nullopt;
      const char escape = json[at];
      switch (escape) {
        case 'b':
          value.push_back('\b');
          break;
        case 'f':
          value.push_back('\f');
          break;
        case 'n':
          value.push_back('\n');
          break;
        case 'r':
          value.push_back('\r');
          break;
        case 't':
          value.push_back('\t');
          break;
        case 'u': {
          if (at + 4 >= json.size()) return std::nullopt;
          const std::string digits(json.substr(at + 1, 4));
          // The writers escape nothing beyond the first plane.
          appendUtf8(value, static_cast<char32_t>(std::stoul(digits, nullptr, 16)));
          at += 4;
          break;
        }
        default:
          value.push_back(escape);
      }
    }
    if (at >= json.size()) return std::nullopt;
    values.push_back(value);
  }
  return values;
}

// Pango markup text with the five escapes the writers make undone; nothing
// when it holds a tag or another "&".
inline std::optional<std::string> pangoText(std::string_view markup) {
  static const struct {
    std::string_view escape;
    char character;
  } kEscapes[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string text;
  for (std::size_t at = 0; at < markup.size();) {
    if (markup[at] == '<' || markup[at] == '>') return std::nullopt;
    if (markup[at] != '&') {
      text.push_back(markup[at++]);
      continue;
    }
    bool known = false;
    for (const auto& e : kEscapes) {
      if (markup.substr(at, e.escape.size()) == e.escape) {
        text.push_back(e.character);
        at += e.escape.size();
        known = true;
        break;
      }
    }
    if (!known) return std::nullopt;
  }
  return text;
}

// The records of an RFC 4180 text whose every line ends in CR LF; nothing
// when a quote is out of place or the text does not end in CR LF.
inline std::optional<std::vector<std::vector<std::string>>> csvRecords(std::string_view csv) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  std::size_t at = 0;
  while (at < csv.size()) {
    if (csv[at] == '"') {
      for (++at;; ++at) {
        if (at >= csv.size()) return std::nullopt;
        if (csv[at] == '"') {
          if (at + 1 < csv.size() && csv[at + 1] == '"') {
            field.push_back('"');
            ++at;
            continue;
          }
          ++at;
          break;
        }
        field.push_back(csv[at]);
      }
    } else {
      while (at < csv.size() && csv[at] != ',' && csv[at] != '\r' && csv[at] != '\n') {
        if (csv[at] == '"') return std::nullopt;
        field.push_back(csv[at++]);
      }
    }
    if (at < csv.size() && csv[at] == ',') {
      record.push_back(field);
      field.clear();
      ++at;
      continue;
    }
    if (csv.substr(at, 2) != "\r\n") return std::nullopt;
    record.push_back(field);
    field.clear();
    records.push_back(record);
    record.clear();
    at += 2;
  }
  return records;
}

}  // namespace output_checks
