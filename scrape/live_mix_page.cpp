#include "scrape/live_mix_page.h"

#include <utility>
#include <vector>

#include "scrape/byte_search.h"

namespace {

constexpr const char* kHeadingMarker = "<TR><TD CLASS=CELL COLSPAN=4>";
constexpr std::size_t kHeadingMarkerLength = 29;
constexpr const char* kHeadingEndMarker = "</TD";
constexpr const char* kSongBlockMarker = "artist";
constexpr const char* kSongBlockEndMarker = "</TABLE>";
constexpr const char* kCellMarker = "%>";
constexpr std::size_t kCellMarkerLength = 2;
constexpr const char* kCellEndMarker = "</TD>";

constexpr std::size_t kCellsPerGroup = 4;

// Begin and end of each cell's text in the song block, in page order. Cells
// may overlap: a "%>" inside another cell's text opens one of its own.
std::vector<std::pair<std::size_t, std::size_t>> findCells(const std::string& block) {
  std::vector<std::pair<std::size_t, std::size_t>> cells;
  // Cell beginnings only grow, so the "</TD>" found for one cell serves every
  // later cell that begins at or before it.
  BytePosition cellEnd;
  for (BytePosition cell = findFrom(block, kCellMarker, 0); cell;
       cell = findFrom(block, kCellMarker, offsetBy(cell, kCellMarkerLength))) {
    const std::size_t cellBegin = *cell + kCellMarkerLength;
    if (!cellEnd || *cellEnd < cellBegin) {
      cellEnd = findFrom(block, kCellEndMarker, cellBegin);
      if (!cellEnd) cellEnd = block.size();
    }
    cells.emplace_back(cellBegin, *cellEnd);
  }
  return cells;
}

}  // namespace

std::string readLiveMixPage(const std::string& page, PlaylistStore& store) {
  const BytePosition heading = offsetBy(findFrom(page, kHeadingMarker, 0), kHeadingMarkerLength);
  const BytePosition headingEnd = findFrom(page, kHeadingEndMarker, heading);
  const BytePosition blockBegin = findFrom(page, kSongBlockMarker, headingEnd);
  if (!blockBegin) throw LiveMixPageFailure{};
  BytePosition blockEnd = findFrom(page, kSongBlockEndMarker, blockBegin);
  if (!blockEnd) blockEnd = page.size();

  const std::string block = textBetween(page, *blockBegin, *blockEnd);
  const auto cells = findCells(block);
  const auto cellText = [&](std::size_t index) {
    return textBetween(block, cells[index].first, cells[index].second);
  };
  // Cells left over after the last complete group are not a song: dropped.
  for (std::size_t first = 0; first + kCellsPerGroup <= cells.size(); first += kCellsPerGroup) {
    store.add(cellText(first + 1), cellText(first + 3), cellText(first + 2));
  }
  return textBetween(page, *heading, *headingEnd);
}
