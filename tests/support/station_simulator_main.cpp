// The station simulator as a program, for the demo and for trying the
// loopback build by hand:
//
//   station_simulator [--port N] [--pages DIR]... [--reset | --never-answer |
//                     --close-after-head | --trickle MS]
//
// Serves the page directories (the first holding a file wins) on 127.0.0.1
// until SIGINT or SIGTERM, then prints the request line of every request it
// received and exits with 0. Without --port it listens on port 18480, or on
// any free port when that one is taken; --port 0 always takes any free port.
// The first line it prints says where it listens.
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/station_simulator.h"

namespace {

constexpr std::uint16_t kDefaultPort = 18480;

int usage() {
  std::cerr << "usage: station_simulator [--port N] [--pages DIR]... [--reset | --never-answer"
               " | --close-after-head | --trickle MS]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t port = kDefaultPort;
  bool portGiven = false;
  std::vector<std::string> pageDirectories;
  ServerFault fault = ServerFault::kNone;
  std::chrono::milliseconds trickleDelay(10);
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool hasValue = i + 1 < argc;
    if (word == "--port" && hasValue) {
      port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
      portGiven = true;
    } else if (word == "--pages" && hasValue) {
      pageDirectories.push_back(argv[++i]);
    } else if (word == "--reset") {
      fault = ServerFault::kResetAtAccept;
    } else if (word == "--never-answer") {
      fault = ServerFault::kNeverAnswer;
    } else if (word == "--close-after-head") {
      fault = ServerFault::kCloseAfterHead;
    } else if (word == "--trickle" && hasValue) {
      fault = ServerFault::kTrickle;
      trickleDelay = std::chrono::milliseconds(std::atoi(argv[++i]));
    } else {
      return usage();
    }
  }
  if (pageDirectories.empty()) return usage();

  // Blocked before the server thread starts, so only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    std::unique_ptr<StationSimulator> simulator;
    try {
      simulator = std::make_unique<StationSimulator>(pageDirectories, port);
    } catch (const std::runtime_error&) {
      // Another program holds the default port: any free one does as well.
      if (portGiven) throw;
      simulator = std::make_unique<StationSimulator>(pageDirectories);
    }
    simulator->setFault(fault, trickleDelay);
    std::cout << "listening on " << simulator->host() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    for (const std::string& request : simulator->requests()) {
      std::cout << "request: " << request.substr(0, request.find_first_of("\r\n")) << '\n';
    }
    std::cout << std::flush;
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return 1;
  }
  return 0;
}
