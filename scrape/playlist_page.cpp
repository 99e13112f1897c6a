#include "scrape/playlist_page.h"

#include <algorithm>
#include <vector>

#include "scrape/byte_search.h"

namespace {

constexpr std::string_view kAnchorMarker = kPlaylistPageFirstMarker;
constexpr const char* kCellMarker = "<TD NOWRAP>";
constexpr std::size_t kCellMarkerLength = 11;
constexpr const char* kCellEndMarker = "</TD>";
constexpr const char* kRowSpanEndMarker = "</TR>";
constexpr const char* kLiveMixPhrase = "zeit lief ein live-mix";
constexpr const char* kLinkMarker = "<A HREF='";
constexpr std::size_t kLinkMarkerLength = 9;
constexpr const char* kLinkEndMarker = "'>";

constexpr std::size_t kCellsPerRow = 3;
// The store is offered the songs of the first nine cells, the page's first
// three rows; the history takes every complete row.
constexpr std::size_t kStoredCells = 9;

// The station writes "date time" into a time cell; only what follows the last
// blank is the time.
std::string trimmedTime(std::string_view cell) {
  const BytePosition blank = findLast(cell, ' ');
  return std::string(blank ? cell.substr(*blank + 1) : cell);
}

// Every cell of the row span in page order, the cells as read.
std::vector<std::string_view> readCells(std::string_view span) {
  std::vector<std::string_view> cells;
  BytePosition cellBegin = kCellMarkerLength;
  BytePosition cellEnd = findFrom(span, kCellEndMarker, cellBegin);
  while (cellBegin && cellEnd) {
    cells.push_back(span.substr(*cellBegin, *cellEnd - *cellBegin));
    cellBegin = offsetBy(findFrom(span, kCellMarker, cellEnd), kCellMarkerLength);
    cellEnd = findFrom(span, kCellEndMarker, cellBegin);
  }
  return cells;
}

void addSongs(std::string_view page, BytePosition anchor, PlaylistStore& store, PageSongs* songs) {
  const BytePosition spanBegin = findFrom(page, kCellMarker, anchor);
  const BytePosition spanEnd = findFrom(page, kRowSpanEndMarker, spanBegin);
  if (!spanEnd) return;
  const std::vector<std::string_view> cells =
      readCells(page.substr(*spanBegin, *spanEnd - *spanBegin));
  // The page lists the newest song first; offering the oldest first lets the
  // store's duplicate check end at the first song it has not seen.
  const std::size_t storedRows = std::min(cells.size(), kStoredCells) / kCellsPerRow;
  for (std::size_t row = storedRows; row > 0; --row) {
    const std::size_t first = (row - 1) * kCellsPerRow;
    store.add(trimmedTime(cells[first]), std::string(cells[first + 2]),
              std::string(cells[first + 1]));
  }
  if (!songs) return;
  for (std::size_t row = cells.size() / kCellsPerRow; row > 0; --row) {
    const std::size_t first = (row - 1) * kCellsPerRow;
    songs->add(cells[first], cells[first + 2], cells[first + 1], false);
  }
}

}  // namespace

PlaylistPageReading readPlaylistPage(std::string_view page, PlaylistStore& store,
                                     PageSongs* songs) {
  const BytePosition anchor = findFrom(page, kAnchorMarker, 0);
  addSongs(page, anchor, store, songs);

  PlaylistPageReading reading;
  reading.recognised = anchor.has_value();
  reading.liveMixAnnounced = findFrom(page, kLiveMixPhrase, anchor).has_value();
  if (!reading.liveMixAnnounced) return reading;
  const BytePosition linkBegin = offsetBy(findFrom(page, kLinkMarker, anchor), kLinkMarkerLength);
  const BytePosition linkEnd = findFrom(page, kLinkEndMarker, linkBegin);
  if (linkEnd) reading.liveMixLink = textBetween(page, *linkBegin, *linkEnd);
  return reading;
}
