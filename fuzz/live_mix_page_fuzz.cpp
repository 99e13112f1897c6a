// The live-mix page reader over any page: one song per complete group of four
// cells, or a failure before any song when the heading or the table is
// missing or when the songs would exceed the page's memory budget; and the
// same from the page as the fetch hands it over, without what comes before
// its first marker.
#include <vector>

#include "fuzz/page_fuzz_support.h"
#include "scrape/live_mix_page.h"

namespace {

// The number of cells in the song block, found independently of the reader.
// Nothing when the reader must fail before adding.
long cellsInSongBlock(const std::string& page) {
  const std::size_t heading = page.find("<TR><TD CLASS=CELL COLSPAN=4>");
  if (heading == std::string::npos) return -1;
  const std::size_t headingEnd = page.find("</TD", heading + 29);
  if (headingEnd == std::string::npos) return -1;
  const std::size_t block = page.find("artist", headingEnd);
  if (block == std::string::npos) return -1;
  const std::size_t blockEnd = std::min(page.find("</TABLE>", block), page.size());
  long cells = 0;
  for (std::size_t at = page.find("%>", block); at != std::string::npos && at + 2 <= blockEnd;
       at = page.find("%>", at + 2)) {
    ++cells;
  }
  return cells;
}

// What the reader makes of `page`: the heading and the songs added, or a
// failure before any song.
struct Reading {
  bool failed = false;
  std::string heading;
  std::vector<PlaylistEntry> songs;
};

Reading readingOf(std::string_view page) {
  Reading reading;
  PlaylistStore store(kNoStoreDirectory);
  try {
    reading.heading = readLiveMixPage(page, store);
  } catch (const LiveMixPageFailure&) {
    reading.failed = true;
  }
  reading.songs = store.entries();
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string page = pageOf(data, size);
  const long cells = cellsInSongBlock(page);
  const Reading reading = readingOf(page);
  if (!reading.failed) {
    check(cells >= 0);
    check(reading.songs.size() == static_cast<std::size_t>(cells / 4));
    check(page.find("<TR><TD CLASS=CELL COLSPAN=4>" + reading.heading + "</TD") !=
          std::string::npos);
  } else {
    // A missing marker, or songs beyond the budget (at most n/8 songs of
    // three texts of at most n bytes each): nothing of the page is added.
    check(reading.songs.empty());
    const std::size_t n = page.size();
    check(cells < 0 || n / 8 * (storedSongBytes(n, n, n)) > kMaxLiveMixSongBytes);
  }
  std::size_t bytes = 0;
  for (const PlaylistEntry& entry : reading.songs) {
    bytes += storedSongBytes(entry.time.size(), entry.artist.size(), entry.title.size());
  }
  check(bytes <= kMaxLiveMixSongBytes);

  const std::size_t first = page.find(kLiveMixPageFirstMarker);
  const std::string streamed = streamedPage(page, kLiveMixPageFirstMarker);
  check(streamed == (first == std::string::npos ? "" : page.substr(first)));
  const Reading streamedReading = readingOf(streamed);
  check(streamedReading.failed == reading.failed);
  check(streamedReading.heading == reading.heading);
  check(streamedReading.songs == reading.songs);
  return 0;
}
