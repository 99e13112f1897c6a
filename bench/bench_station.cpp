// The benchmark's station: a plain HTTP/1.0 server on 127.0.0.1 that answers
// from memory, so that it is never what a fetch waits for. Every response is
// built once at start-up in a memory file and sent from there with sendfile,
// without a copy through the server; connections are served one after
// another, as the program and curl make them.
//
// Usage: bench_station --port N [--page TARGET FILE [--no-length]]...
// A page given with --no-length is sent without a Content-Length line and
// ends when the connection closes. Prints "listening" once it accepts.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/support/http_test_server.h"

namespace {

volatile sig_atomic_t stopping = 0;

void onSignal(int) { stopping = 1; }

std::string readWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(2);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string responseFor(const std::string& body, bool withLength) {
  std::string head = "HTTP/1.0 200 OK\r\nServer: vantiro-bench\r\nContent-Type: text/html\r\n";
  if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return head + "\r\n" + body;
}

// A response held in a memory file.
struct StoredResponse {
  int file = -1;
  std::size_t size = 0;
};

StoredResponse store(const std::string& response) {
  StoredResponse stored{::memfd_create("response", MFD_CLOEXEC), response.size()};
  for (std::size_t written = 0; stored.file >= 0 && written < response.size();) {
    const ssize_t count =
        ::write(stored.file, response.data() + written, response.size() - written);
    if (count <= 0) {
      std::perror("bench_station: memory file");
      std::exit(1);
    }
    written += static_cast<std::size_t>(count);
  }
  if (stored.file < 0) {
    std::perror("bench_station: memfd_create");
    std::exit(1);
  }
  return stored;
}

void serve(int connection, const std::map<std::string, StoredResponse>& responses,
           const StoredResponse& notFound) {
  std::string request;
  char buffer[8192];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) return;
    request.append(buffer, static_cast<std::size_t>(count));
  }
  const auto found = responses.find(targetOf(request));
  const StoredResponse& response = found == responses.end() ? notFound : found->second;
  off_t offset = 0;
  while (static_cast<std::size_t>(offset) < response.size) {
    const ssize_t count = ::sendfile(connection, response.file, &offset,
                                     response.size - static_cast<std::size_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
  }
  // The end of the page for a response without a length; the client's close
  // follows once it has read everything.
  ::shutdown(connection, SHUT_WR);
  while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::map<std::string, StoredResponse> responses;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (option == "--page" && i + 2 < argc) {
      const std::string target = argv[i + 1];
      const std::string body = readWhole(argv[i + 2]);
      i += 2;
      const bool withLength = !(i + 1 < argc && std::strcmp(argv[i + 1], "--no-length") == 0);
      if (!withLength) ++i;
      responses[target] = store(responseFor(body, withLength));
    } else {
      std::fprintf(stderr, "usage: bench_station --port N [--page TARGET FILE [--no-length]]...\n");
      return 2;
    }
  }

  const StoredResponse notFound = store("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  // A client that goes away mid-page must not end the station.
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  const int listener = listenOnLoopback(static_cast<std::uint16_t>(port), 64);
  if (listener < 0) {
    std::perror("bench_station: listen");
    return 1;
  }
  std::printf("listening on 127.0.0.1:%d\n", port);
  std::fflush(stdout);
  while (!stopping) {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    serve(connection, responses, notFound);
    ::close(connection);
  }
  ::close(listener);
  return 0;
}
