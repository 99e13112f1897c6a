#pragma once

#include <string>

#include "http/http_client.h"
#include "scrape/page_song.h"
#include "store/playlist_store.h"

// What the station's answers showed besides their songs and titles.
struct StationAnswers {
  // A page came with a status other than 2xx, or the connection ended before
  // any byte of it.
  bool badAnswer = false;
  // The playlist page came without the marker its songs are read after.
  bool unrecognisedPage = false;
};

// Fetches the playlist page from `stationHost` ("host" or "host:port"),
// offers its songs to the store, and returns the title text: the live mix's
// heading while a mix with a link is announced, else the show name from the
// start page. Every failure of a fetch or of the live-mix page passes to the
// caller. No fetch goes beyond `budget`, which all of them share. With
// `answers`, what the answers showed is noted there. Every song offered to the
// store is also appended to `songs`, when given.
std::string scrapePlaylistPage(PlaylistStore& store, const std::string& stationHost,
                               const FetchBudget& budget = {}, StationAnswers* answers = nullptr,
                               PageSongs* songs = nullptr);

// Fetches the start page of `stationHost` and returns the show name
// (readShowTitle).
std::string scrapeShowTitle(const std::string& stationHost, const FetchBudget& budget = {},
                            StationAnswers* answers = nullptr);

// Fetches the live mix's page at `url`, offers its songs to the store and
// returns its heading (readLiveMixPage).
std::string scrapeLiveMixPage(const std::string& url, PlaylistStore& store,
                              const FetchBudget& budget = {}, StationAnswers* answers = nullptr,
                              PageSongs* songs = nullptr);
