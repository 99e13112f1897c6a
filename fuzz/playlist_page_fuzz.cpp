// The playlist page reader over any page: at most three songs, each made of
// bytes of the page, a live-mix link only when the phrase is there, and the
// same results from the page as the fetch hands it over, without what comes
// before its first marker.
#include "fuzz/page_fuzz_support.h"
#include "scrape/playlist_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string page = pageOf(data, size);
  PlaylistStore store(kNoStoreDirectory);
  const PlaylistPageReading reading = readPlaylistPage(page, store);
  check(store.entries().size() <= 3);
  for (const PlaylistEntry& entry : store.entries()) {
    check(page.find(entry.time) != std::string::npos);
    check(page.find(entry.artist) != std::string::npos);
    check(page.find(entry.title) != std::string::npos);
    check(entry.time.find(' ') == std::string::npos);
  }
  const std::size_t anchor = page.find("artist");
  const bool announced = anchor != std::string::npos &&
                         page.find("zeit lief ein live-mix", anchor) != std::string::npos;
  check(reading.liveMixAnnounced == announced);
  if (reading.liveMixLink) {
    check(announced);
    check(reading.liveMixLink->find("'>") == std::string::npos);
    check(page.find("<A HREF='" + *reading.liveMixLink + "'>") != std::string::npos);
  }

  const std::string streamed = streamedPage(page, kPlaylistPageFirstMarker);
  check(streamed == (anchor == std::string::npos ? "" : page.substr(anchor)));
  PlaylistStore streamedStore(kNoStoreDirectory);
  const PlaylistPageReading streamedReading = readPlaylistPage(streamed, streamedStore);
  check(streamedStore.entries() == store.entries());
  check(streamedReading.liveMixAnnounced == reading.liveMixAnnounced);
  check(streamedReading.liveMixLink == reading.liveMixLink);
  return 0;
}
