#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/http_test_server.h"

// Text in a page file that is replaced by the simulator's "127.0.0.1:port", so
// that pages can link to each other whatever port is used.
constexpr const char* kStationHostPlaceholder = "@STATION_HOST@";

// `text` with every `from` replaced by `to`, left to right.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

// The station's web server on 127.0.0.1, for tests and the demo: an
// HttpTestServer that answers from page files. A request for /a/b?q gets the
// file a/b of the first page directory that holds it (a path ending in "/"
// names "index.html"); a missing file gives a 404 page. Records every request
// and misbehaves on demand like the server beneath.
class StationSimulator {
 public:
  // Listens on `port` (0: any free port); throws std::runtime_error when it
  // cannot.
  explicit StationSimulator(std::vector<std::string> pageDirectories, std::uint16_t port = 0);

  std::uint16_t port() const { return server_.port(); }
  // "127.0.0.1:port", as pages and programs address the simulator.
  std::string host() const;

  // Every request received so far, byte for byte, in order of arrival.
  std::vector<std::string> requests() const { return server_.requests(); }

  void setPageDirectories(std::vector<std::string> pageDirectories);
  void setFault(ServerFault fault,
                std::chrono::milliseconds trickleInterval = std::chrono::milliseconds(10)) {
    server_.setFault(fault, trickleInterval);
  }

 private:
  std::string responseFor(const std::string& target) const;

  mutable std::mutex mutex_;
  std::vector<std::string> pageDirectories_;
  // Last, so that its thread has stopped before the directories go.
  HttpTestServer server_;
};
