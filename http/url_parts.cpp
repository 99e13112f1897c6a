/*
 * Splits a URL into scheme, host, port and path by position alone, rejecting nothing. parseUrl
 * looks for the boundaries in an upper-cased copy and takes scheme and host from it, while the
 * path is read from the caller's own string at the same offset and so keeps its case. The pieces
 * pass through copyTruncated, which fits them to the fixed arrays of UrlParts.
 */
#include "http/url_parts.h"

#include <string>

#include "http/http_client.h"

namespace {

bool isHostFieldByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == ':';
}

// Leading decimal number with an optional minus sign; wraps modulo 2^32 like
// the 32-bit arithmetic it stands in for. No digits give 0.
std::int32_t leadingNumber(const char* text) {
  const bool negative = *text == '-';
  if (negative) ++text;
  std::uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + std::uint32_t(*text - '0');
  // Negated while still unsigned, where wrapping is defined: 1 becomes 4294967295, which the cast
  // turns into -1.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

void copyPiece(char* dest, const std::string& text, std::size_t start, std::size_t length,
               std::size_t capacity) {
  copyTruncated(dest, text.substr(start, length).c_str(), capacity);
}

}  // namespace

void copyTruncated(char* dest, const char* source, std::size_t capacity) {
  if (capacity == 0) return;
  std::size_t i = 0;
  // One byte stays free for the terminator: a capacity of 5 takes indexes 0 to 3.
  for (; i + 1 < capacity && source[i] != '\0'; ++i) dest[i] = source[i];
  dest[i] = '\0';
}

UrlParts HttpClient::parseUrl(const char* url) {
  UrlParts parts;
  std::string upper(url);
  for (char& c : upper) {
    // Only ASCII letters change and the length stays, so an offset found in `upper` also fits
    // `url`.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }

  std::size_t rest = 0;
  const std::size_t colon = upper.find(':');
  if (colon == std::string::npos) {
    copyTruncated(parts.scheme, "HTTP", kSchemeCapacity);
  } else {
    copyPiece(parts.scheme, upper, 0, colon, kSchemeCapacity);
    rest = colon + 1;
  }
  // For "http:" `rest` equals the size here; compare accepts that position and finds no match.
  if (upper.compare(rest, 2, "//") == 0) rest += 2;

  std::size_t hostEnd = rest;
  while (hostEnd < upper.size() && isHostFieldByte(upper[hostEnd])) ++hostEnd;
  copyPiece(parts.host, upper, rest, hostEnd - rest, kHostCapacity);
  copyTruncated(parts.path, url + hostEnd, kPathCapacity);

  // The port is looked for only in what survived the cut of the host.
  for (char* c = parts.host; *c != '\0'; ++c) {
    // The first colon ends the host, and leadingNumber stops at the next one: "H:81:82" gives host
    // "H" and port 81.
    if (*c == ':') {
      *c = '\0';
      parts.port = leadingNumber(c + 1);
      break;
    }
  }
  return parts;
}
