#include "text/line_width.h"

#include <utility>

#include "text/unicode_text.h"

namespace {

constexpr const char* kConsoleEllipsis = "...";
constexpr std::uint32_t kConsoleEllipsisColumns = 3;
constexpr const char* kUtf8Ellipsis = "\xE2\x80\xA6";
constexpr std::uint32_t kUtf8EllipsisColumns = 1;

bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of the reference as written that begins at `at` ("&name;",
// "&#123;", "&#x1F;"), or 0 when none does.
std::size_t referenceLength(const std::string& line, std::size_t at) {
  if (line[at] != '&') return 0;
  std::size_t end = at + 1;
  if (end < line.size() && line[end] == '#') ++end;
  const std::size_t name = end;
  while (end < line.size() && isAsciiAlnum(line[end])) ++end;
  if (end == name || end >= line.size() || line[end] != ';') return 0;
  return end + 1 - at;
}

// One piece that is never cut apart: a reference as written, or a character.
struct Piece {
  std::size_t length;
  std::uint32_t columns;
};

Piece pieceAt(const std::string& line, std::size_t at, bool utf8) {
  const std::size_t reference = referenceLength(line, at);
  if (reference != 0) return {reference, static_cast<std::uint32_t>(reference)};
  if (!utf8) return {1, 1};
  std::size_t length = 0;
  const char32_t point = codePointAt(line, at, length);
  return {length, static_cast<std::uint32_t>(columnWidth(point))};
}

// Taken by value: a line that fits, the usual case, is handed back without a copy.
std::string fitLine(std::string line, std::uint32_t columns, bool utf8) {
  // A line whose bytes fit has no more columns than bytes.
  if (columns == kNoLineWidth || line.size() <= columns) return line;
  std::uint32_t total = 0;
  for (std::size_t at = 0; at < line.size() && total <= columns;) {
    const Piece piece = pieceAt(line, at, utf8);
    total += piece.columns;
    at += piece.length;
  }
  if (total <= columns) return line;
  const char* ellipsis = utf8 ? kUtf8Ellipsis : kConsoleEllipsis;
  const std::uint32_t ellipsisColumns = utf8 ? kUtf8EllipsisColumns : kConsoleEllipsisColumns;
  std::uint32_t budget = columns;
  if (columns < ellipsisColumns) {
    ellipsis = "";
  } else {
    budget -= ellipsisColumns;
  }
  std::size_t kept = 0;
  std::uint32_t used = 0;
  while (kept < line.size()) {
    const Piece piece = pieceAt(line, kept, utf8);
    if (used + piece.columns > budget) break;
    used += piece.columns;
    kept += piece.length;
  }
  line.resize(kept);
  return line + ellipsis;
}

}  // namespace

std::string fitConsoleLine(std::string line, std::uint32_t columns) {
  return fitLine(std::move(line), columns, false);
}

std::string fitUtf8Line(std::string line, std::uint32_t columns) {
  return fitLine(std::move(line), columns, true);
}
