#include "scrape/live_mix_page.h"

#include <array>

#include "scrape/byte_search.h"

namespace {

constexpr std::string_view kHeadingMarker = kLiveMixPageFirstMarker;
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

// Calls `song` with the time, title and artist cells of each complete group
// of cells in the song block, first group first. Cells may overlap: a "%>"
// inside another cell's text opens one of its own. Cells left over after the
// last complete group are not a song and are dropped.
template <typename SongCells>
void forEachSong(std::string_view block, SongCells song) {
  std::array<CellText, kCellsPerGroup> group;
  std::size_t inGroup = 0;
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
    song(group[1], group[2], group[3]);
  }
}

std::size_t length(const CellText& cell) { return cell.end - cell.begin; }

void addSongs(std::string_view block, PlaylistStore& store, PageSongs* songs) {
  // Measured first, so that a page too large to be a mix's adds nothing.
  std::size_t songBytes = 0;
  forEachSong(block, [&](const CellText& time, const CellText& title, const CellText& artist) {
    songBytes += storedSongBytes(length(time), length(artist), length(title));
    if (songBytes > kMaxLiveMixSongBytes) throw LiveMixPageFailure{};
  });
  forEachSong(block, [&](const CellText& time, const CellText& title, const CellText& artist) {
    const auto text = [&](const CellText& cell) {
      return textBetween(block, cell.begin, cell.end);
    };
    const std::string timeText = text(time);
    const std::string artistText = text(artist);
    const std::string titleText = text(title);
    store.add(timeText, artistText, titleText);
    if (songs) songs->add(timeText, artistText, titleText, true);
  });
}

}  // namespace

std::string readLiveMixPage(std::string_view page, PlaylistStore& store, PageSongs* songs) {
  const BytePosition heading = offsetBy(findFrom(page, kHeadingMarker, 0), kHeadingMarkerLength);
  const BytePosition headingEnd = findFrom(page, kHeadingEndMarker, heading);
  const BytePosition blockBegin = findFrom(page, kSongBlockMarker, headingEnd);
  // Without its heading marker the page is as unreadable as without "</TD" or
  // "artist": all three fail alike.
  if (!blockBegin) throw LiveMixPageFailure{};
  BytePosition blockEnd = findFrom(page, kSongBlockEndMarker, blockBegin);
  if (!blockEnd) blockEnd = page.size();

  // A view, not a copy: the block may be most of a large page.
  addSongs(page.substr(*blockBegin, *blockEnd - *blockBegin), store, songs);
  return textBetween(page, *heading, *headingEnd);
}
