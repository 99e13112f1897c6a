#include "scrape/byte_search.h"

#include <limits>

BytePosition findFrom(const std::string& text, const std::string& marker, BytePosition start) {
  if (!start || *start > text.size()) return std::nullopt;
  const std::size_t found = text.find(marker, *start);
  if (found == std::string::npos) return std::nullopt;
  return found;
}

BytePosition offsetBy(BytePosition position, std::size_t offset) {
  if (!position || *position > std::numeric_limits<std::size_t>::max() - offset) {
    return std::nullopt;
  }
  return *position + offset;
}

BytePosition findLast(const std::string& text, char byte) {
  const std::size_t found = text.rfind(byte);
  if (found == std::string::npos) return std::nullopt;
  return found;
}

std::string textBetween(const std::string& text, std::size_t begin, std::size_t end) {
  return text.substr(begin, end - begin);
}
