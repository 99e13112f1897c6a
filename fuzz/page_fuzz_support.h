#pragma once
// Shared by the page reader targets: the page as a string whose buffer ends
// where the input does, so a read past the page is a heap overflow that the
// address sanitizer reports; and the page as the fetch hands it to a reader,
// read through a socket pair as the response reader's target reads any bytes.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "http/http_client.h"

inline std::string pageOf(const std::uint8_t* data, std::size_t size) {
  std::string page;
  page.reserve(size);
  page.assign(reinterpret_cast<const char*>(data), size);
  return page;
}

inline void check(bool condition) {
  if (!condition) std::abort();
}

// A directory that does not exist: the store starts empty and its save fails
// at once, so every input meets the same empty store.
constexpr const char* kNoStoreDirectory = "/nonexistent/vantiro-fuzz";

// readResponse over `response` sent through a real socket pair, `sizes` bytes
// at a time in turn, then the writing end shut; false when it ran out of time.
inline bool readThroughSocketPair(const std::string& response,
                                  const std::vector<std::size_t>& sizes,
                                  std::string_view dropBefore, std::string& head,
                                  ByteBuffer& body) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
  std::thread writer([&response, &sizes, fd = fds[1]] {
    std::size_t sent = 0;
    for (std::size_t turn = 0; sent < response.size(); ++turn) {
      const std::size_t want = std::min(sizes[turn % sizes.size()], response.size() - sent);
      const ssize_t wrote = ::send(fd, response.data() + sent, want, MSG_NOSIGNAL);
      if (wrote <= 0) break;
      sent += static_cast<std::size_t>(wrote);
    }
    ::shutdown(fd, SHUT_WR);
  });
  Socket reader(fds[0]);
  const bool inTime = readResponse(reader, std::chrono::seconds(5),
                                   steadyNow() + std::chrono::seconds(8), head, body, dropBefore);
  writer.join();
  ::close(fds[1]);
  return inTime;
}

// The body that readResponse gives for `page` behind a small head, sent in
// pieces that cut the page at every few bytes (so also through the markers),
// with the bytes before `dropBefore` dropped as they arrive. The page as a
// string whose buffer ends where the body does.
inline std::string streamedPage(const std::string& page, std::string_view dropBefore) {
  std::string head;
  ByteBuffer body;
  check(readThroughSocketPair("HTTP/1.0 200 OK\r\n\r\n" + page, {1, 5, 2, 29, 3, 4096}, dropBefore,
                              head, body));
  return pageOf(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
}
