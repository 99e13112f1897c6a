#pragma once
// A real HTTP server on 127.0.0.1 for tests: serves canned raw responses by
// request path from its own thread, records the raw bytes of every request
// and misbehaves on demand. Connections are served one after another.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A listening TCP socket on `port` of 127.0.0.1 (0: an ephemeral one), with
// SO_REUSEADDR so that a fixed port is free again right after the previous
// server closed; -1 when that fails.
int listenOnLoopback(std::uint16_t port, int backlog);

// The port that `socket` is bound to; 0 when it cannot be told.
std::uint16_t boundPort(int socket);

// "127.0.0.1:port", as the program's `station` keyword and the pages address
// a loopback server.
std::string loopbackHost(std::uint16_t port);

// `arguments` behind the keyword that points the program at the station on
// `host`.
std::vector<std::string> atStation(const std::string& host, std::vector<std::string> arguments);

// The target of a raw request: the text between the first two blanks of its
// request line; "" when there is none.
std::string targetOf(const std::string& request);

enum class ServerFault {
  kNone,
  kResetAtAccept,   // accept, then close with a reset before reading anything
  kNeverAnswer,     // read the request and keep the connection open without a byte
  kTrickle,         // send the response a trickle piece at a time, one per trickle interval
  kCloseAfterHead,  // send the response up to its first empty line, then close
  kHoldOpen,        // send the whole response, then keep the connection open until the peer closes
};

class HttpTestServer {
 public:
  // Listens on `port` of 127.0.0.1 (0: an ephemeral one), with SO_REUSEADDR,
  // and starts serving.
  explicit HttpTestServer(std::uint16_t port = 0);
  // Stops serving, also in the middle of a connection, and joins the thread.
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string host() const { return loopbackHost(port_); }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(const std::string& path) const;

  // Answers requests whose target is `path` (query included) with exactly
  // `rawResponse`. Any other target gets a small 404 page.
  void serve(const std::string& path, const std::string& rawResponse);
  // Gives the raw response for a target that has no canned one, instead of
  // the 404 page. Called on the server's thread.
  void serveOthers(std::function<std::string(const std::string& target)> respond);
  // How the following connections are treated. A trickle sends
  // `tricklePiece` bytes, then waits `trickleInterval`: a few large pieces
  // make a slow page whose time hardly grows on a busy machine, where each
  // of many short waits oversleeps.
  void setFault(ServerFault fault,
                std::chrono::milliseconds trickleInterval = std::chrono::milliseconds(1000),
                std::size_t tricklePiece = 1);
  // The raw request bytes of each accepted connection, in the order of accepting.
  std::vector<std::string> requests() const;

 private:
  void run();
  void handle(int connection);
  bool readRequest(int connection, std::size_t index, std::string& request);
  bool waitReadable(int descriptor, int timeoutMs) const;
  bool sendAll(int connection, const std::string& bytes) const;
  void recordBytes(std::size_t index, const std::string& bytes);

  int listener_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> routes_;
  std::function<std::string(const std::string&)> respondToOthers_;
  ServerFault fault_ = ServerFault::kNone;
  std::chrono::milliseconds trickleInterval_{1000};
  std::size_t tricklePiece_ = 1;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A complete "200 OK" response carrying `body`, with the header block a
// typical web server sends and its empty line.
std::string okResponse(const std::string& body, const std::string& contentType = "text/html");

// The head of a raw response: its bytes through the line end of the first
// empty line; the whole text when there is none.
std::string headOf(const std::string& rawResponse);
