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

// fetchPage, noting in `answers` (when given) a page that was not answered well.
ByteBuffer fetchNoting(const std::string& url, StationAnswers* answers, const FetchBudget& budget,
                       HostLine hostLine, std::string_view dropBefore = {}) {
  FetchedPage page = fetchAnsweredPage(url, dropBefore, budget, hostLine);
  if (answers != nullptr && !page.goodAnswer) answers->badAnswer = true;
  return std::move(page.body);
}

}  // namespace

// The playlist and live-mix readers never look before their first marker, so
// their pages are fetched without what precedes it; the start page is needed
// whole, since without its markers the whole page is the title.
std::string scrapePlaylistPage(PlaylistStore& store, const std::string& stationHost,
                               const FetchBudget& budget, StationAnswers* answers,
                               PageSongs* songs) {
  const PlaylistPageReading reading =
      readPlaylistPage(fetchNoting(stationUrl(stationHost, kPlaylistPagePath), answers, budget,
                                   HostLine::nameAndPort, kPlaylistPageFirstMarker)
                           .view(),
                       store, songs);
  if (answers != nullptr && !reading.recognised) answers->unrecognisedPage = true;
  // An announcement without a usable link leaves the show name as the title.
  if (reading.liveMixLink) {
    return scrapeLiveMixPage(*reading.liveMixLink, store, budget, answers, songs);
  }
  return scrapeShowTitle(stationHost, budget, answers);
}

std::string scrapeShowTitle(const std::string& stationHost, const FetchBudget& budget,
                            StationAnswers* answers) {
  return readShowTitle(
      fetchNoting(stationUrl(stationHost, kStartPagePath), answers, budget, HostLine::nameAndPort)
          .view());
}

std::string scrapeLiveMixPage(const std::string& url, PlaylistStore& store,
                              const FetchBudget& budget, StationAnswers* answers,
                              PageSongs* songs) {
  return readLiveMixPage(
      fetchNoting(url, answers, budget, HostLine::nameOnly, kLiveMixPageFirstMarker).view(), store,
      songs);
}
