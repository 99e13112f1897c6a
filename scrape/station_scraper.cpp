#include "scrape/station_scraper.h"

#include "http/http_client.h"
#include "scrape/live_mix_page.h"
#include "scrape/playlist_page.h"
#include "scrape/show_title.h"
#include "scrape/station_host.h"

namespace {

constexpr const char* kStationScheme = "http://";

std::string stationUrl(const std::string& stationHost, const char* path) {
  return kStationScheme + stationHost + path;
}

}  // namespace

// The playlist and live-mix readers never look before their first marker, so
// their pages are fetched without what precedes it; the start page is needed
// whole, since without its markers the whole page is the title.
std::string scrapePlaylistPage(PlaylistStore& store, const std::string& stationHost,
                               SteadyClock::time_point runDeadline, PageSongs* songs) {
  const PlaylistPageReading reading = readPlaylistPage(
      fetchPage(stationUrl(stationHost, kPlaylistPagePath), kPlaylistPageFirstMarker, runDeadline)
          .view(),
      store, songs);
  // An announcement without a usable link leaves the show name as the title.
  if (reading.liveMixLink) {
    return scrapeLiveMixPage(*reading.liveMixLink, store, runDeadline, songs);
  }
  return scrapeShowTitle(stationHost, runDeadline);
}

std::string scrapeShowTitle(const std::string& stationHost, SteadyClock::time_point runDeadline) {
  return readShowTitle(fetchPage(stationUrl(stationHost, kStartPagePath), {}, runDeadline).view());
}

std::string scrapeLiveMixPage(const std::string& url, PlaylistStore& store,
                              SteadyClock::time_point runDeadline, PageSongs* songs) {
  return readLiveMixPage(fetchPage(url, kLiveMixPageFirstMarker, runDeadline).view(), store, songs);
}
