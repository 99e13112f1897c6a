// The live-mix page reader over any page: one song per complete group of four
// cells, or a failure before any song when the heading or the table is
// missing or when the songs would exceed the page's memory budget.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string page = pageOf(data, size);
  const long cells = cellsInSongBlock(page);
  checkDuplicates = true;
  PlaylistStore store(kNoStoreDirectory);
  try {
    const std::string heading = readLiveMixPage(page, store);
    check(cells >= 0);
    check(store.entries().size() == static_cast<std::size_t>(cells / 4));
    check(page.find("<TR><TD CLASS=CELL COLSPAN=4>" + heading + "</TD") != std::string::npos);
  } catch (const LiveMixPageFailure&) {
    // A missing marker, or songs beyond the budget (at most 3n bytes for each
    // of n/8 songs): nothing of the page is added.
    check(store.entries().empty());
    check(cells < 0 || 3 * page.size() * page.size() / 8 > kMaxLiveMixSongBytes);
  }
  std::size_t bytes = 0;
  for (const PlaylistEntry& entry : store.entries()) {
    bytes += entry.time.size() + entry.artist.size() + entry.title.size();
  }
  check(bytes <= kMaxLiveMixSongBytes);
  return 0;
}
