#pragma once
// A station on loopback whose playlist page moves on an hour with every
// request, so that each run of the program finds three songs of its own.

#include <atomic>
#include <string>
#include <vector>

#include "store/playlist_entry.h"
#include "tests/support/http_test_server.h"

// The fixture playlist's three songs, played in hour `hour`, oldest first:
// every hour gives songs with times no other hour has.
std::vector<PlaylistEntry> songsOfHour(int hour);

// The songs of hours `first` to `last`, each hour's oldest first.
std::vector<PlaylistEntry> songsOfHours(int first, int last);

class ChangingStation {
 public:
  ChangingStation();
  std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }

  // Requests for the playlist page so far: the next one is of this hour.
  std::atomic<int> served{0};
  HttpTestServer server;
};
