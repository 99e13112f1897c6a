#include "scrape/live_mix_page.h"

#include <array>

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

struct CellText {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Offers one song per complete group of cells in the song block, first group
// first. Cells may overlap: a "%>" inside another cell's text opens one of its
// own. Cells left over after the last complete group are not a song and are
// dropped.
void addSongs(const std::string& block, PlaylistStore& store) {
  std::array<CellText, kCellsPerGroup> group;
  std::size_t inGroup = 0;
  std::size_t songBytes = 0;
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
    group[inGroup++] = {cellBegin, *cellEnd};
    if (inGroup < kCellsPerGroup) continue;
    inGroup = 0;
    for (std::size_t used = 1; used < kCellsPerGroup; ++used) {
      songBytes += group[used].end - group[used].begin;
    }
    if (songBytes > kMaxLiveMixSongBytes) throw LiveMixPageFailure{};
    const auto text = [&](std::size_t index) {
      return textBetween(block, group[index].begin, group[index].end);
    };
    store.add(text(1), text(3), text(2));
  }
}

}  // namespace

std::string readLiveMixPage(const std::string& page, PlaylistStore& store) {
  const BytePosition heading = offsetBy(findFrom(page, kHeadingMarker, 0), kHeadingMarkerLength);
  const BytePosition headingEnd = findFrom(page, kHeadingEndMarker, heading);
  const BytePosition blockBegin = findFrom(page, kSongBlockMarker, headingEnd);
  // Without its heading marker the page is as unreadable as without "</TD" or
  // "artist": all three fail alike.
  if (!blockBegin) throw LiveMixPageFailure{};
  BytePosition blockEnd = findFrom(page, kSongBlockEndMarker, blockBegin);
  if (!blockEnd) blockEnd = page.size();

  addSongs(textBetween(page, *blockBegin, *blockEnd), store);
  return textBetween(page, *heading, *headingEnd);
}
