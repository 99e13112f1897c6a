#include "scrape/show_title.h"

#include "scrape/byte_search.h"

namespace {

constexpr const char* kTitleMarker = "title:";
// The station's markup puts a few bytes between "title:" and the name's cell;
// the name's marker is looked for from this far after "title:" begins.
constexpr std::size_t kNameSearchOffset = 9;
constexpr const char* kNameMarker = "CLASS=PROGRAMHL>";
constexpr std::size_t kNameMarkerLength = 16;
constexpr const char* kNameEndMarker = "<";

}  // namespace

std::string readShowTitle(std::string_view page) {
  const BytePosition title = findFrom(page, kTitleMarker, 0);
  const BytePosition name = findFrom(page, kNameMarker, offsetBy(title, kNameSearchOffset));
  const BytePosition nameBegin = offsetBy(name, kNameMarkerLength);
  const BytePosition nameEnd = findFrom(page, kNameEndMarker, nameBegin);
  if (!nameEnd) return std::string(page);
  return textBetween(page, *nameBegin, *nameEnd);
}
