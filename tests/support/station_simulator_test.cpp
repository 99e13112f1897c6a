/*
 * Drives StationSimulator over real loopback sockets: exchange() sends one request and collects
 * bytes until the server closes, and bodyOf() cuts off the head. The fixture gives two page
 * directories their own copy of core/playlist.php3, so the body shows which directory was searched
 * first. One test follows status lines, bodies and the request record through a change of
 * directories; the other expects construction to throw on an occupied port.
 */
#include "tests/support/station_simulator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

// Sends `request` to the simulator and reads until it closes.
std::string exchange(std::uint16_t port, const std::string& request) {
  const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A receive that waits ten seconds returns -1, which ends the loop below just as a close does,
  // so a silent server gives a short or empty response instead of hanging the test.
  timeval limit = {10, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(connection);
    return "connect failed";
  }
  ::send(connection, request.data(), request.size(), MSG_NOSIGNAL);
  std::string response;
  char buffer[1024];
  for (ssize_t got; (got = ::recv(connection, buffer, sizeof buffer, 0)) > 0;) {
    response.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(connection);
  return response;
}

// Without a blank line the whole response comes back behind "no head: ", so a failed comparison
// shows what arrived, "connect failed" included.
std::string bodyOf(const std::string& response) {
  const std::size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? "no head: " + response : response.substr(end + 4);
}

class StationSimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(overlay.file("core").c_str(), 0700);
    ::mkdir(base.file("core").c_str(), 0700);
    writeFile(base.file("core/index.html"), "start");
    writeFile(base.file("core/playlist.php3"), "base list");
    // The placeholder stands here twice, so replacing only its first occurrence would fail the
    // test.
    writeFile(overlay.file("core/playlist.php3"), "list at @STATION_HOST@/x @STATION_HOST@");
  }
  TempDir overlay;
  TempDir base;
};

TEST_F(StationSimulatorTest, ServesTheFirstDirectoryHoldingThePageAndRecordsRequests) {
  StationSimulator station({overlay.path(), base.path()});
  const std::string host = "127.0.0.1:" + std::to_string(station.port());
  // The query "?x=1" plays no part in finding the file, "/core/" gives index.html but "/core" is a
  // 404, and bare "\n\n" ends a head too.
  struct {
    std::string request;
    std::string wantStatusLine;
    std::string wantBody;
  } cases[] = {
      {"GET /core/ HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK", "start"},
      {"GET /core/playlist.php3?x=1 HTTP/1.0\r\nHost: a\r\n\r\n", "HTTP/1.0 200 OK",
       "list at " + host + "/x " + host},
      {"GET /core/missing HTTP/1.0\n\n", "HTTP/1.0 404 Not Found", "<HTML>not found</HTML>"},
      {"GET /core HTTP/1.0\r\n\r\n", "HTTP/1.0 404 Not Found", "<HTML>not found</HTML>"},
      {"GET /../core/ HTTP/1.0\r\n\r\n", "HTTP/1.0 400 Bad Request", "<HTML>bad request</HTML>"},
  };
  std::vector<std::string> sent;
  for (const auto& c : cases) {
    const std::string response = exchange(station.port(), c.request);
    EXPECT_EQ(response.substr(0, response.find("\r\n")), c.wantStatusLine) << c.request;
    EXPECT_EQ(bodyOf(response), c.wantBody) << c.request;
    sent.push_back(c.request);
  }
  // Requests are recorded byte for byte in order of arrival, those answered with 400 or 404
  // included.
  EXPECT_EQ(station.requests(), sent);

  station.setPageDirectories({base.path()});
  EXPECT_EQ(bodyOf(exchange(station.port(), "GET /core/playlist.php3 HTTP/1.0\r\n\r\n")),
            "base list");
  // Changing the directories keeps the earlier records.
  EXPECT_EQ(station.requests().size(), sent.size() + 1);
}

TEST_F(StationSimulatorTest, ReportsAPortThatCannotBeTaken) {
  StationSimulator first({base.path()});
  // Reusing an address does not let two sockets listen on one port.
  EXPECT_THROW(StationSimulator({base.path()}, first.port()), std::runtime_error);
}

}  // namespace
