#include "tests/support/station_simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace {

constexpr int kAcceptPollMilliseconds = 50;
// A client that says nothing for this long gets answered with what it sent.
constexpr int kRequestSilenceMilliseconds = 5000;
constexpr int kDrainMilliseconds = 1000;
constexpr const char* kIndexFileName = "index.html";

bool isRegularFile(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool requestComplete(const std::string& request) {
  return request.find("\r\n\r\n") != std::string::npos || request.find("\n\n") != std::string::npos;
}

// The path of the request line without its query, or "" when there is none.
std::string requestedPath(const std::string& request) {
  const std::size_t pathBegin = request.find(' ');
  if (pathBegin == std::string::npos) return "";
  const std::size_t pathEnd = request.find_first_of(" ?\r\n", pathBegin + 1);
  if (pathEnd == std::string::npos) return "";
  return request.substr(pathBegin + 1, pathEnd - pathBegin - 1);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string response(const std::string& status, const std::string& body) {
  return "HTTP/1.0 " + status + "\r\nServer: VantiroStationSimulator\r\n" +
         "Content-Type: text/html; charset=windows-1252\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

StationSimulator::StationSimulator(std::vector<std::string> pageDirectories, std::uint16_t port)
    : pageDirectories_(std::move(pageDirectories)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("station simulator: no socket");
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, SOMAXCONN) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    ::close(listener_);
    throw std::runtime_error("station simulator: cannot listen on 127.0.0.1:" +
                             std::to_string(port) + " (errno " + std::to_string(error) + ")");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serveConnections(); });
}

StationSimulator::~StationSimulator() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string StationSimulator::host() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> StationSimulator::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void StationSimulator::clearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

void StationSimulator::setPageDirectories(std::vector<std::string> pageDirectories) {
  std::lock_guard<std::mutex> lock(mutex_);
  pageDirectories_ = std::move(pageDirectories);
}

void StationSimulator::setBehaviour(StationBehaviour behaviour,
                                    std::chrono::milliseconds trickleDelay) {
  std::lock_guard<std::mutex> lock(mutex_);
  behaviour_ = behaviour;
  trickleDelay_ = trickleDelay;
}

void StationSimulator::serveConnections() {
  while (!stopping_) {
    pollfd waitFor = {listener_, POLLIN, 0};
    if (::poll(&waitFor, 1, kAcceptPollMilliseconds) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    answer(connection);
    ::close(connection);
  }
}

void StationSimulator::answer(int connection) {
  StationBehaviour behaviour;
  std::chrono::milliseconds trickleDelay;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    behaviour = behaviour_;
    trickleDelay = trickleDelay_;
  }
  if (behaviour == StationBehaviour::closeAtOnce) return;

  std::string request;
  char buffer[4096];
  while (!requestComplete(request) && !stopping_) {
    pollfd waitFor = {connection, POLLIN, 0};
    if (::poll(&waitFor, 1, kRequestSilenceMilliseconds) <= 0) break;
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  if (!sendBytes(connection, responseFor(request), behaviour, trickleDelay)) return;
  // Closing with unread bytes would reset the connection and could cut off
  // the answer at the client: let the client close first.
  ::shutdown(connection, SHUT_WR);
  for (;;) {
    pollfd waitFor = {connection, POLLIN, 0};
    if (::poll(&waitFor, 1, kDrainMilliseconds) <= 0) break;
    if (::recv(connection, buffer, sizeof buffer, 0) <= 0) break;
  }
}

std::string StationSimulator::responseFor(const std::string& request) const {
  std::string path = requestedPath(request);
  if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) {
    return response("400 Bad Request", "<HTML>bad request</HTML>");
  }
  if (path.back() == '/') path += kIndexFileName;
  std::vector<std::string> directories;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    directories = pageDirectories_;
  }
  for (const std::string& directory : directories) {
    const std::string file = directory + path;
    if (isRegularFile(file)) {
      return response("200 OK", replaceAll(readFile(file), kStationHostPlaceholder, host()));
    }
  }
  return response("404 Not Found", "<HTML>not found</HTML>");
}

bool StationSimulator::sendBytes(int connection, const std::string& bytes,
                                 StationBehaviour behaviour,
                                 std::chrono::milliseconds trickleDelay) const {
  const std::size_t step = behaviour == StationBehaviour::trickle ? 1 : bytes.size();
  for (std::size_t sent = 0; sent < bytes.size();) {
    if (stopping_) return false;
    const ssize_t put =
        ::send(connection, bytes.data() + sent, std::min(step, bytes.size() - sent), MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    sent += static_cast<std::size_t>(put);
    if (behaviour == StationBehaviour::trickle) std::this_thread::sleep_for(trickleDelay);
  }
  return true;
}
