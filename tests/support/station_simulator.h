#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How the simulated station answers a connection.
enum class StationBehaviour {
  serve,        // reads the request and answers with the page
  closeAtOnce,  // closes the connection at once; records nothing
  trickle,      // answers like `serve`, one byte per trickle delay
};

// Text in a page file that is replaced by the simulator's "127.0.0.1:port", so
// that pages can link to each other whatever port is used.
constexpr const char* kStationHostPlaceholder = "@STATION_HOST@";

// A station's web server on 127.0.0.1 for tests and the demo: serves page
// files from directories, records every request, and can misbehave. A request
// for /a/b?q is answered with the file a/b of the first page directory that
// holds it (a path ending in "/" names "index.html"); a missing file gives a
// 404 page. Runs on a thread of its own until destroyed.
class StationSimulator {
 public:
  // Listens on `port` (0: any free port), with SO_REUSEADDR; throws
  // std::runtime_error when it cannot.
  StationSimulator(std::vector<std::string> pageDirectories, std::uint16_t port = 0);
  ~StationSimulator();
  StationSimulator(const StationSimulator&) = delete;
  StationSimulator& operator=(const StationSimulator&) = delete;

  std::uint16_t port() const { return port_; }
  // "127.0.0.1:port", as pages and programs address the simulator.
  std::string host() const;

  // Every request received so far, byte for byte, in order of arrival.
  std::vector<std::string> requests() const;
  void clearRequests();

  void setPageDirectories(std::vector<std::string> pageDirectories);
  void setBehaviour(StationBehaviour behaviour,
                    std::chrono::milliseconds trickleDelay = std::chrono::milliseconds(10));

 private:
  void serveConnections();
  void answer(int connection);
  // The full response for the request's path, with the placeholder replaced.
  std::string responseFor(const std::string& request) const;
  bool sendBytes(int connection, const std::string& bytes, StationBehaviour behaviour,
                 std::chrono::milliseconds trickleDelay) const;

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> pageDirectories_;
  std::vector<std::string> requests_;
  StationBehaviour behaviour_ = StationBehaviour::serve;
  std::chrono::milliseconds trickleDelay_{10};
  std::thread thread_;
};
