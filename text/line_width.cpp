#include "text/line_width.h"

#include <utility>

#include "text/grapheme_clusters.h"

namespace {

constexpr const char* kConsoleEllipsis = "...";
constexpr std::uint32_t kConsoleEllipsisColumns = 3;
constexpr const char* kUtf8Ellipsis = "\xE2\x80\xA6";
constexpr std::uint32_t kUtf8EllipsisColumns = 1;
constexpr std::uint32_t kTabStop = 8;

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

// One piece that is never cut apart, and the columns it takes.
struct Piece {
  std::size_t length;
  std::uint32_t columns;
};

// The console: a reference as written, or a byte.
Piece consolePieceAt(const std::string& line, std::size_t at) {
  const std::size_t reference = referenceLength(line, at);
  if (reference != 0) return {reference, static_cast<std::uint32_t>(reference)};
  return {1, 1};
}

// UTF-8: a grapheme cluster; a tab reaches the next tab stop.
inline Piece utf8PieceAt(const std::string& line, std::size_t at, std::uint32_t column) {
  const unsigned char byte = static_cast<unsigned char>(line[at]);
  const auto byteAt = [&line](std::size_t i) {
    return i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
  };
  // The common case needs no table: a character below U+0300 is a cluster of
  // one column of its own unless a mark or a joiner follows it, and those all
  // begin with a byte from 0xCC on.
  constexpr unsigned char kFirstJoiningLead = 0xCC;
  if (byte >= 0x20 && byte < 0x7F && byteAt(at + 1) < kFirstJoiningLead) return {1, 1};
  if (byte >= 0xC2 && byte < kFirstJoiningLead && (byteAt(at + 1) & 0xC0) == 0x80 &&
      byteAt(at + 2) < kFirstJoiningLead) {
    return {2, 1};
  }
  if (byte == '\t') return {1, kTabStop - column % kTabStop};
  const GraphemeCluster cluster = graphemeClusterAt(line, at);
  return {cluster.length, cluster.columns};
}

// Taken by value: a line that fits, the usual case, is handed back without a copy.
template <typename PieceAt>
std::string fitLine(std::string line, std::uint32_t columns, PieceAt pieceAt, const char* ellipsis,
                    std::uint32_t ellipsisColumns) {
  if (columns == kNoLineWidth) return line;
  std::uint32_t budget = columns;
  if (columns < ellipsisColumns) {
    ellipsis = "";
  } else {
    budget -= ellipsisColumns;
  }
  // One walk: the longest start that leaves room for the ellipsis, until the
  // line proves longer than `columns`.
  std::uint32_t used = 0;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < line.size();) {
    const Piece piece = pieceAt(line, at, used);
    used += piece.columns;
    at += piece.length;
    if (used <= budget) kept = at;
    if (used > columns) {
      line.resize(kept);
      line += ellipsis;
      return line;
    }
  }
  return line;
}

}  // namespace

std::string fitConsoleLine(std::string line, std::uint32_t columns) {
  // A line whose bytes fit has no more columns than bytes.
  if (line.size() <= columns) return line;
  return fitLine(
      std::move(line), columns,
      [](const std::string& text, std::size_t at, std::uint32_t) {
        return consolePieceAt(text, at);
      },
      kConsoleEllipsis, kConsoleEllipsisColumns);
}

std::string fitUtf8Line(std::string line, std::uint32_t columns) {
  // Without a tab, a line whose bytes fit has no more columns than bytes:
  // every character of two columns takes at least three bytes.
  if (line.size() <= columns && line.find('\t') == std::string::npos) return line;
  return fitLine(
      std::move(line), columns,
      [](const std::string& text, std::size_t at, std::uint32_t column) {
        return utf8PieceAt(text, at, column);
      },
      kUtf8Ellipsis, kUtf8EllipsisColumns);
}

// The columns of `line` as fitUtf8Line counts them.
std::uint32_t utf8LineColumns(const std::string& line) {
  std::uint32_t used = 0;
  for (std::size_t at = 0; at < line.size();) {
    const Piece piece = utf8PieceAt(line, at, used);
    used += piece.columns;
    at += piece.length;
  }
  return used;
}
