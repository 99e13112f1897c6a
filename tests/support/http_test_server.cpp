/*
 * Answers HTTP requests on loopback from a single background thread, one connection at a time, and
 * can misbehave on demand. Each connection is recorded, read, matched to a response and closed,
 * with the chosen fault cutting in at its own stage. Tests change routes and faults and read the
 * recorded requests from their own thread, so a mutex guards that shared state. A pipe wakes the
 * thread out of its waits when the server is destroyed.
 */
#include "tests/support/http_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

// A client that stays silent after its request gets this long before the
// server gives up on the connection.
constexpr int kClientQuietLimitMs = 5000;

// Setting -1 makes a second call harmless, which the constructor's failure path needs when the
// listener was not opened.
void closeDescriptor(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

// Where the head ends (after its empty line), or npos while it is incomplete.
std::size_t headEnd(const std::string& text) {
  // Takes whichever empty line comes first, so a body with blank lines cannot move the end. In
  // "A\r\n\r\nB\n\n" crlf is 1 and lf is 6, which gives 5, the index of B.
  const std::size_t crlf = text.find("\r\n\r\n");
  const std::size_t lf = text.find("\n\n");
  if (crlf == std::string::npos && lf == std::string::npos) return std::string::npos;
  if (lf == std::string::npos || (crlf != std::string::npos && crlf + 2 < lf)) return crlf + 4;
  return lf + 2;
}

std::size_t contentLength(const std::string& head) {
  // The leading newline keeps longer names that end the same way from matching. The match is exact
  // in case and spacing, and a head without the field counts as having no body.
  const std::string name = "\nContent-Length: ";
  const std::size_t at = head.find(name);
  if (at == std::string::npos) return 0;
  return static_cast<std::size_t>(std::strtoul(head.c_str() + at + name.size(), nullptr, 10));
}

const char kNotFoundPage[] =
    "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n"
    "<html><body>Not Found</body></html>";

}  // namespace

// For "GET /a?b=1 HTTP/1.0" the blanks lie at 3 and 10, which gives the 6 characters "/a?b=1". The
// query stays in, so routes must include it. A line end also closes the target, for requests
// without a version.
std::string targetOf(const std::string& request) {
  const std::size_t first = request.find(' ');
  if (first == std::string::npos) return "";
  const std::size_t second = request.find_first_of(" \r\n", first + 1);
  if (second == std::string::npos) return "";
  return request.substr(first + 1, second - first - 1);
}

// Port 0 lets the kernel pick a free port, which boundPort then reads back. Returns -1 on failure,
// with nothing left open.
int listenOnLoopback(std::uint16_t port, int backlog) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  const int reuse = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, backlog) != 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

HttpTestServer::HttpTestServer(std::uint16_t port) {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];

  listener_ = listenOnLoopback(port, 16);
  port_ = listener_ < 0 ? 0 : boundPort(listener_);
  // Zero stands for a failed listen as well as a failed port lookup. The destructor does not run
  // when a constructor throws, so the descriptors are closed by hand.
  if (port_ == 0) {
    closeDescriptor(listener_);
    closeDescriptor(wakeRead_);
    closeDescriptor(wakeWrite_);
    throw std::runtime_error("cannot listen on " + loopbackHost(port));
  }
  // The thread starts last, because it uses the listener and the pipe at once.
  thread_ = std::thread([this] { run(); });
}

HttpTestServer::~HttpTestServer() {
  const char stop = 's';
  // The byte is left unread in the pipe, so every later wait sees the stop too. Descriptors are
  // closed only after the join, while no thread can still be using them.
  while (::write(wakeWrite_, &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  closeDescriptor(listener_);
  closeDescriptor(wakeRead_);
  closeDescriptor(wakeWrite_);
}

std::uint16_t boundPort(int socket) {
  sockaddr_in address = {};
  socklen_t length = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

std::string loopbackHost(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

std::vector<std::string> atStation(const std::string& host, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"station", host});
  return arguments;
}

std::string HttpTestServer::url(const std::string& path) const { return "http://" + host() + path; }

void HttpTestServer::serve(const std::string& path, const std::string& rawResponse) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = rawResponse;
}

// `respond` gets the request target and runs on the server's thread, for targets without a route
// of their own.
void HttpTestServer::serveOthers(std::function<std::string(const std::string&)> respond) {
  std::lock_guard<std::mutex> lock(mutex_);
  respondToOthers_ = std::move(respond);
}

void HttpTestServer::setFault(ServerFault fault, std::chrono::milliseconds trickleInterval,
                              std::size_t tricklePiece) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
  trickleInterval_ = trickleInterval;
  // A piece of 0 bytes would keep the trickle loop from advancing.
  tricklePiece_ = std::max<std::size_t>(tricklePiece, 1);
}

std::vector<std::string> HttpTestServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// Waits until `descriptor` is readable; false on time-out or when the server stops.
bool HttpTestServer::waitReadable(int descriptor, int timeoutMs) const {
  pollfd entries[2] = {{descriptor, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(entries, 2, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    // A stop wins even when the descriptor is readable as well. A hang-up also counts as ready,
    // and the caller's recv then reports it.
    return ready > 0 && entries[1].revents == 0;
  }
}

void HttpTestServer::run() {
  // While one connection is handled, or held open by a fault, further clients wait in the listen
  // backlog.
  while (waitReadable(listener_, -1)) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    handle(connection);
    ::close(connection);
  }
}

// Bytes are added as they arrive, so requests() can show a request that is still incomplete.
void HttpTestServer::recordBytes(std::size_t index, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_[index] += bytes;
}

// Reads up to the end of the head and as many body bytes as its Content-Length
// names. False when the client went away or the server stops first.
bool HttpTestServer::readRequest(int connection, std::size_t index, std::string& request) {
  char buffer[4096];
  for (;;) {
    const std::size_t end = headEnd(request);
    // Only the head is searched for the length, so body text cannot supply one. A 60-byte head
    // naming 10 bytes is complete at 70.
    if (end != std::string::npos && request.size() >= end + contentLength(request.substr(0, end))) {
      return true;
    }
    if (!waitReadable(connection, kClientQuietLimitMs)) return false;
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    const std::string bytes(buffer, static_cast<std::size_t>(count));
    request += bytes;
    recordBytes(index, bytes);
  }
}

// Sends everything unless the client goes away or the server stops.
bool HttpTestServer::sendAll(int connection, const std::string& bytes) const {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    pollfd entries[2] = {{connection, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
    const int ready = ::poll(entries, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || entries[1].revents != 0) return false;
    // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE that would end the
    // test process. MSG_DONTWAIT sends a full buffer back to poll, where a stop is noticed.
    const ssize_t count =
        ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (count < 0) return false;
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

void HttpTestServer::handle(int connection) {
  std::size_t index;
  ServerFault fault;
  std::chrono::milliseconds trickleInterval;
  std::size_t tricklePiece;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    index = requests_.size();
    // The entry exists before anything is read, so a connection that is reset or stays silent
    // still counts. The fault settings are copied here too, so a change applies from the next
    // connection.
    requests_.emplace_back();
    fault = fault_;
    trickleInterval = trickleInterval_;
    tricklePiece = tricklePiece_;
  }
  if (fault == ServerFault::kResetAtAccept) {
    // Lingering for zero seconds makes the close in run() send a reset instead of an orderly end.
    const linger abort = {1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    return;
  }

  std::string request;
  if (!readRequest(connection, index, request)) return;
  if (fault == ServerFault::kNeverAnswer) {
    char byte;
    // Reads on without answering until the client closes or the server stops, recording whatever
    // else is sent.
    while (waitReadable(connection, -1) && ::recv(connection, &byte, 1, 0) > 0) {
      recordBytes(index, std::string(1, byte));
    }
    return;
  }

  std::string response;
  std::function<std::string(const std::string&)> respondToOthers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto route = routes_.find(targetOf(request));
    if (route != routes_.end()) {
      response = route->second;
    } else if (respondToOthers_) {
      respondToOthers = respondToOthers_;
    } else {
      response = kNotFoundPage;
    }
  }
  // Called without the mutex, so the function may use the server's own methods without a deadlock.
  if (respondToOthers) response = respondToOthers(targetOf(request));
  // The head still names the full Content-Length, so the client sees a body that ends too early.
  if (fault == ServerFault::kCloseAfterHead) response = headOf(response);

  if (fault == ServerFault::kTrickle) {
    // A 10-byte response in pieces of 4 goes out as 4, 4 and 2.
    for (std::size_t at = 0; at < response.size(); at += tricklePiece) {
      if (!sendAll(connection, response.substr(at, tricklePiece))) return;
      // Polling the wake pipe serves as the pause between pieces, which a stop cuts short.
      pollfd wake = {wakeRead_, POLLIN, 0};
      if (::poll(&wake, 1, static_cast<int>(trickleInterval.count())) > 0) return;
    }
  } else if (!sendAll(connection, response)) {
    return;
  }
  if (fault == ServerFault::kHoldOpen) {
    char byte;
    while (waitReadable(connection, -1) && ::recv(connection, &byte, 1, 0) > 0) {
    }
    return;
  }
  // Close gracefully: a close with unread client bytes would reset the
  // connection and could discard the response on the client's side.
  ::shutdown(connection, SHUT_WR);
  char drain[512];
  // The drain ends when the client closes, stays quiet for the limit, or the server stops.
  while (waitReadable(connection, kClientQuietLimitMs) &&
         ::recv(connection, drain, sizeof drain, 0) > 0) {
  }
}

std::string okResponse(const std::string& body, const std::string& contentType) {
  return "HTTP/1.0 200 OK\r\nServer: vantiro-test\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A response without an empty line is all head and comes back whole.
std::string headOf(const std::string& rawResponse) {
  const std::size_t end = headEnd(rawResponse);
  return end == std::string::npos ? rawResponse : rawResponse.substr(0, end);
}
