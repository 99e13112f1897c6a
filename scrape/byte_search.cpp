/*
 * Wraps string_view searches so that a miss is an empty optional instead of npos, which lets
 * searches and offsets be chained and tested once at the end.
 */
#include "scrape/byte_search.h"

#include <limits>

BytePosition findFrom(std::string_view text, std::string_view marker, BytePosition start) {
  // A start equal to the size is allowed; only an empty marker is found there.
  if (!start || *start > text.size()) return std::nullopt;
  const std::size_t found = text.find(marker, *start);
  if (found == std::string_view::npos) return std::nullopt;
  return found;
}

BytePosition offsetBy(BytePosition position, std::size_t offset) {
  // Compared by subtraction, because the sum itself could wrap to a small, plausible position.
  if (!position || *position > std::numeric_limits<std::size_t>::max() - offset) {
    return std::nullopt;
  }
  return *position + offset;
}

BytePosition findLast(std::string_view text, char byte) {
  const std::size_t found = text.rfind(byte);
  if (found == std::string_view::npos) return std::nullopt;
  return found;
}

std::string textBetween(std::string_view text, std::size_t begin, std::size_t end) {
  // With end below begin the length would wrap, and the copy would run to the end of the text.
  return std::string(text.substr(begin, end - begin));
}
