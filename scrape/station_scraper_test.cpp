#include "scrape/station_scraper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http/http_client.h"
#include "scrape/live_mix_page.h"
#include "scrape/playlist_page.h"
#include "scrape/show_title.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kSourceDir = VANTIRO_SOURCE_DIR;

// Every page the readers are known to meet: the station fixtures and the
// fuzz corpora of the three readers.
const char* const kPages[] = {
    "tests/fixtures/station/core/playlist.php3",
    "tests/fixtures/station/core/index.html",
    "tests/fixtures/newsong/core/playlist.php3",
    "tests/fixtures/livemix/core/playlist.php3",
    "tests/fixtures/livemix/live/mix.php3",
    "tests/fixtures/broken-mix/live/mix.php3",
    "tests/fixtures/bare-start/core/index.html",
    "fuzz/corpus/playlist_page/new_song_on_top",
    "fuzz/corpus/playlist_page/station_playlist",
    "fuzz/corpus/playlist_page/live_mix_announced",
    "fuzz/corpus/live_mix_page/mix_page",
    "fuzz/corpus/live_mix_page/mix_page_without_artist",
    "fuzz/corpus/show_title/start_page",
    "fuzz/corpus/show_title/start_page_without_markers",
};

// Everything the three readers make of one page.
struct Readings {
  std::vector<PlaylistEntry> playlistSongs;
  bool liveMixAnnounced = false;
  std::optional<std::string> liveMixLink;
  std::vector<PlaylistEntry> mixSongs;
  std::optional<std::string> mixHeading;  // nothing when the page fails
  std::string showTitle;
};

class EarlyDropTest : public ::testing::Test {
 protected:
  std::vector<PlaylistEntry> withStore(const std::function<void(PlaylistStore&)>& read) {
    // A directory that does not exist: every reading starts from an empty store.
    PlaylistStore store(dir.file("none"));
    read(store);
    return store.entries();
  }

  Readings readingsOf(std::string_view playlistPage, std::string_view mixPage,
                      std::string_view startPage) {
    Readings r;
    r.playlistSongs = withStore([&](PlaylistStore& store) {
      const PlaylistPageReading reading = readPlaylistPage(playlistPage, store);
      r.liveMixAnnounced = reading.liveMixAnnounced;
      r.liveMixLink = reading.liveMixLink;
    });
    r.mixSongs = withStore([&](PlaylistStore& store) {
      try {
        r.mixHeading = readLiveMixPage(mixPage, store);
      } catch (const LiveMixPageFailure&) {
      }
    });
    r.showTitle = readShowTitle(startPage);
    return r;
  }

  TempDir dir;
  HttpTestServer server;
};

TEST_F(EarlyDropTest, ReadersGiveTheSameResultsWithAndWithoutWhatPrecedesTheirFirstMarker) {
  // Each page also behind filler, so that whole reads fall before the marker.
  const std::string filler(200 * 1024, 'a');
  for (const char* name : kPages) {
    for (const std::string& padding : {std::string(), filler}) {
      const std::string page = padding + readFile(kSourceDir + "/" + name);
      server.serve("/page", okResponse(page));
      const Readings whole = readingsOf(page, page, page);
      // Trickled byte by byte, the fetch sees the markers cut by its reads too.
      for (const bool trickle : {false, true}) {
        if (trickle && !padding.empty()) continue;
        server.setFault(trickle ? ServerFault::kTrickle : ServerFault::kNone,
                        std::chrono::milliseconds(0));
        const std::string trace = std::string(name) + (padding.empty() ? "" : " behind filler") +
                                  (trickle ? ", trickled" : "");
        const ByteBuffer playlist = fetchPage(server.url("/page"), kPlaylistPageFirstMarker);
        const ByteBuffer mix = fetchPage(server.url("/page"), kLiveMixPageFirstMarker);
        const ByteBuffer start = fetchPage(server.url("/page"));
        EXPECT_EQ(start.view(), page) << trace;
        const Readings streamed = readingsOf(playlist.view(), mix.view(), start.view());
        EXPECT_EQ(streamed.playlistSongs, whole.playlistSongs) << trace;
        EXPECT_EQ(streamed.liveMixAnnounced, whole.liveMixAnnounced) << trace;
        EXPECT_EQ(streamed.liveMixLink, whole.liveMixLink) << trace;
        EXPECT_EQ(streamed.mixSongs, whole.mixSongs) << trace;
        EXPECT_EQ(streamed.mixHeading, whole.mixHeading) << trace;
        EXPECT_EQ(streamed.showTitle, whole.showTitle) << trace;
        // What was dropped is at most what came before the marker.
        EXPECT_LE(playlist.size(), page.size()) << trace;
        EXPECT_EQ(page.compare(page.size() - playlist.size(), playlist.size(), playlist.view()), 0)
            << trace;
      }
    }
  }
}

}  // namespace
