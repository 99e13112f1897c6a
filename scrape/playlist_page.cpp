#include "scrape/playlist_page.h"

#include <array>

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
constexpr std::size_t kMaxCells = 9;

// The station writes "date time" into a time cell; only what follows the last
// blank is the time.
std::string trimmedTime(const std::string& cell) {
  const BytePosition blank = findLast(cell, ' ');
  return blank ? cell.substr(*blank + 1) : cell;
}

// Fills the slots from the row span in page order, the cells as read; gives
// the count read.
std::size_t readCells(std::string_view span, std::array<std::string, kMaxCells>& slots) {
  std::size_t count = 0;
  BytePosition cellBegin = kCellMarkerLength;
  BytePosition cellEnd = findFrom(span, kCellEndMarker, cellBegin);
  while (cellBegin && cellEnd && count < kMaxCells) {
    slots[count] = textBetween(span, *cellBegin, *cellEnd);
    ++count;
    cellBegin = offsetBy(findFrom(span, kCellMarker, cellEnd), kCellMarkerLength);
    cellEnd = findFrom(span, kCellEndMarker, cellBegin);
  }
  return count;
}

void addSongs(std::string_view page, BytePosition anchor, PlaylistStore& store, PageSongs* songs) {
  const BytePosition spanBegin = findFrom(page, kCellMarker, anchor);
  const BytePosition spanEnd = findFrom(page, kRowSpanEndMarker, spanBegin);
  if (!spanEnd) return;
  std::array<std::string, kMaxCells> slots;
  const std::size_t count = readCells(page.substr(*spanBegin, *spanEnd - *spanBegin), slots);
  // The page lists the newest song first; offering the oldest first lets the
  // store's duplicate check end at the first song it has not seen.
  for (std::size_t row = count / kCellsPerRow; row > 0; --row) {
    const std::size_t first = (row - 1) * kCellsPerRow;
    store.add(trimmedTime(slots[first]), slots[first + 2], slots[first + 1]);
    if (songs) songs->add(slots[first], slots[first + 2], slots[first + 1], false);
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
