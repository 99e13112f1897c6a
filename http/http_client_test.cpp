/*
 * Checks the HTTP client from two sides: whole fetches against a test server on this machine, and
 * direct calls of the functions that build a request head, read a length or read a response from a
 * socket. A server test first serves a page or sets a fault, then fetches, then compares the
 * transcript, the page or the server's list of received requests; a fault stays in force until it
 * is set anew. The readResponse tests feed a socket pair from a writer thread, which lets them
 * choose the pieces and send without end. Timed tests set the limit under test far from the
 * others, so the elapsed time tells which one ended the fetch.
 */
#include "http/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "http/message_failure.h"
#include "platform/clock.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;

// Must stand before kCommonLines, which is built from it: strings of one source file are
// initialised in the order of their definitions.
const std::string kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
    "application/msword, application/vnd.ms-powerpoint, */*\r\n";

// The header lines every request carries between its request line and its
// Content-Length or Host line.
const std::string kCommonLines = kAcceptLine +
                                 "Accept-Language: en-us\r\n"
                                 "Accept-Encoding: gzip, deflate\r\n"
                                 "User-Agent: Mozilla/4.0\r\n";

// Holds the three strings that request() fills. The body is a std::string here, unlike
// HttpTranscript's ByteBuffer, because request() gives it as one.
struct Transcript {
  std::string requestText;
  std::string responseHead;
  std::string responseBody;
};

// Measured on the steady clock, so a change of the system time during a test cannot bend the
// result. The fraction is kept: 300 ms gives 0.3.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(steadyNow() - start).count();
}

class HttpClientTest : public ::testing::Test {
 protected:
  Transcript get(const std::string& url) { return call(false, url, ""); }
  Transcript post(const std::string& url, const std::string& form) { return call(true, url, form); }

  // A port on 127.0.0.1 that refuses connections: bound once, then closed.
  static std::uint16_t refusingPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system for a free one; getsockname
    // then tells which it chose. The socket never listens, and after the close a connection to
    // that port is refused as long as no other program takes it.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    // The socket address holds the port in network byte order, while the URLs need the plain
    // number.
    return ntohs(address.sin_port);
  }

  // gtest builds a new fixture for each test, so pages, faults and the list of requests do not
  // carry over from one test to the next.
  HttpTestServer server;

 private:
  static Transcript call(bool isPost, const std::string& url, const std::string& form) {
    Transcript t;
    // requestText goes both ways: it brings the form in and takes the sent request out. For a GET
    // the form is empty and the string serves as output alone.
    t.requestText = form;
    HttpClient().request(isPost, url.c_str(), t.requestText, t.responseHead, t.responseBody);
    return t;
  }
};

// Compares three views of one request: the bytes the server received, the text the transcript
// recorded, and the head that requestHead builds with the form behind it.
TEST_F(HttpClientTest, SendsTheExactRequestBytes) {
  // The test server's port is never 80; the Host line names the host alone.
  const std::string host = "Host: 127.0.0.1\r\n";
  const std::string postType = "Content-Type: application/x-www-form-urlencoded\r\n";
  // The Content-Length values count the form's bytes: "a=1&b=%20" has 9. An empty form has no such
  // line, even in a POST. The form with a zero byte needs its explicit length of 5, since a string
  // made from the bare literal would stop at "a=1". The server receives all 5 bytes, but the
  // recorded text ends before the zero.
  const struct {
    const char* name;
    bool isPost;
    std::string url;
    std::string form;
    std::string sent;      // what the server receives
    // Left empty where the record equals `sent`; the loop then compares with `sent` instead.
    std::string recorded;  // the request text of the transcript
  } cases[] = {
      {"GET without a path", false, server.url(""), "",
       "GET / HTTP/1.0\r\n" + kCommonLines + host + "\r\n", ""},
      {"GET keeps the path's case and query", false, server.url("/Core/Playlist.PHP3?Day=Mo"), "",
       "GET /Core/Playlist.PHP3?Day=Mo HTTP/1.0\r\n" + kCommonLines + host + "\r\n", ""},
      {"POST of a form", true, server.url("/form"), "a=1&b=%20",
       "POST /form HTTP/1.0\r\n" + kCommonLines + "Content-Length: 9\r\n" + host + postType +
           "\r\na=1&b=%20",
       ""},
      {"POST of an empty form", true, server.url("/form"), "",
       "POST /form HTTP/1.0\r\n" + kCommonLines + host + postType + "\r\n", ""},
      {"POST of a form with a zero byte", true, server.url("/form"), std::string("a=1\0b", 5),
       "POST /form HTTP/1.0\r\n" + kCommonLines + "Content-Length: 5\r\n" + host + postType +
           "\r\n" + std::string("a=1\0b", 5),
       "POST /form HTTP/1.0\r\n" + kCommonLines + "Content-Length: 5\r\n" + host + postType +
           "\r\na=1"},
  };
  for (const auto& c : cases) {
    const Transcript t = c.isPost ? post(c.url, c.form) : get(c.url);
    // The server gathers the requests of all the cases, so the one just made is the last.
    EXPECT_EQ(server.requests().back(), c.sent) << c.name;
    EXPECT_EQ(t.requestText, c.recorded.empty() ? c.sent : c.recorded) << c.name;
    // What went out is the head as built, then the form.
    EXPECT_EQ(c.sent, requestHead(HttpClient::parseUrl(c.url.c_str()), c.isPost,
                                  static_cast<std::int32_t>(c.form.size()),
                                  c.isPost ? postType.c_str() : nullptr) +
                          c.form)
        << c.name;
  }
}

TEST(RequestHead, HostLineNamesThePortOnlyWhenAskedAndNot80) {
  const std::string playlist = "GET /core/playlist.php3 HTTP/1.0\r\n" + kCommonLines;
  // The port is compared as a number after wrapping: "0080" is 80, 65616 - 65536 is 80 too, and
  // both leave the port off the line. 65617 wraps to 81 and is named as ":81". The host is
  // upper-cased in either mode, whatever its case in the URL.
  const struct {
    const char* url;
    std::string nameOnly;     // a link found on a page
    std::string nameAndPort;  // the station's own pages
  } cases[] = {
      {"http://radio.vantiro.example/core/playlist.php3",
       playlist + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n",
       playlist + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n"},
      {"http://radio.vantiro.example/core/",
       "GET /core/ HTTP/1.0\r\n" + kCommonLines + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n",
       "GET /core/ HTTP/1.0\r\n" + kCommonLines + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n"},
      {"http://Radio.Vantiro.Example:80/core/playlist.php3",
       playlist + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n",
       playlist + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n"},
      {"http://radio.vantiro.example:0080/core/playlist.php3",
       playlist + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n",
       playlist + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n"},
      // Ports wrap to their low 16 bits, and so does the one the line names.
      {"http://radio.vantiro.example:65616/core/playlist.php3",
       playlist + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n",
       playlist + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n"},
      {"http://Radio.Vantiro.Example:8080/core/playlist.php3",
       playlist + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n",
       playlist + "Host: RADIO.VANTIRO.EXAMPLE:8080\r\n\r\n"},
      {"http://127.0.0.1:65617/core/playlist.php3", playlist + "Host: 127.0.0.1\r\n\r\n",
       playlist + "Host: 127.0.0.1:81\r\n\r\n"},
      {"http://radio.vantiro.example:8080",
       "GET / HTTP/1.0\r\n" + kCommonLines + "Host: RADIO.VANTIRO.EXAMPLE\r\n\r\n",
       "GET / HTTP/1.0\r\n" + kCommonLines + "Host: RADIO.VANTIRO.EXAMPLE:8080\r\n\r\n"},
  };
  for (const auto& c : cases) {
    // Leaves out the last argument on purpose, so that the default, the host name alone, is
    // checked as well.
    EXPECT_EQ(requestHead(HttpClient::parseUrl(c.url), false, 0, nullptr), c.nameOnly) << c.url;
    const UrlParts parts = HttpClient::parseUrl(c.url);
    EXPECT_EQ(requestHead(parts, false, 0, nullptr, HostLine::nameAndPort), c.nameAndPort) << c.url;
  }
}

// Whether the hosts file names localhost as 127.0.0.1, so that looking the
// name up never leaves the machine.
bool hostsFileHasLocalhost() {
  std::istringstream lines(readFile("/etc/hosts"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string address;
    words >> address;
    // The address is tested before a name is read, so a line for another address ends the loop at
    // once. A line may give several names, and any of them may be localhost.
    for (std::string name; address == "127.0.0.1" && words >> name;) {
      if (name == "localhost") return true;
    }
  }
  return false;
}

// Uses a name with mixed case, which the bare address of the other server tests cannot show: the
// Host line must have it in capitals. The same URL is fetched in both modes, and only the second
// names the port.
TEST_F(HttpClientTest, HostLineCarriesTheCapitalisedNameAndThePortWhereAsked) {
  if (!hostsFileHasLocalhost()) GTEST_SKIP() << "no 127.0.0.1 localhost line in /etc/hosts";
  // "LocalHost" resolves through the hosts file to 127.0.0.1.
  const std::string port = std::to_string(server.port());
  const std::string url = "http://LocalHost:" + port + "/core/";
  get(url);
  // Asserted rather than expected, because indexing the list below would be out of range without
  // the request.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0],
            "GET /core/ HTTP/1.0\r\n" + kCommonLines + "Host: LOCALHOST\r\n\r\n");
  // The station's own pages name the port.
  fetchAnsweredPage(url, {}, {}, HostLine::nameAndPort);
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1],
            "GET /core/ HTTP/1.0\r\n" + kCommonLines + "Host: LOCALHOST:" + port + "\r\n\r\n");
}

TEST_F(HttpClientTest, PortNumbersWrapToTheirLow16Bits) {
  server.serve("/p", okResponse("reached"));
  // Adding a multiple of 65536 leaves the low 16 bits as they are: a server port of 40000 becomes
  // 105536, which wraps back to 40000. The second number is 2^32, so the port in the URL does not
  // fit in 32 bits either.
  for (const std::uint64_t above : {65536ull, 4294967296ull}) {
    EXPECT_EQ(fetchPage("http://127.0.0.1:" + std::to_string(above + server.port()) + "/p"),
              "reached")
        << above;
  }
}

// Each response goes through request() and fetchPage, and both must give the same body. The 500
// page announces 2 bytes but its 10 are expected, since bytes that came along with the announced
// ones are kept. A response without an empty line counts as head altogether, and one that starts
// with an empty line has just that line as its head.
TEST_F(HttpClientTest, SplitsTheResponseAtItsFirstEmptyLine) {
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  // The length of 17 is given because the literal holds zero bytes. The body must come back still
  // compressed and byte for byte, with all 256 byte values behind it, so no text conversion may
  // touch it.
  const std::string gzipBody =
      std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00", 17) +
      allBytes;
  const struct {
    const char* name;
    std::string response;
    std::string head;
    std::string body;
  } cases[] = {
      {"CR LF head", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n<p>a</p>\r\n\r\nmore",
       "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n", "<p>a</p>\r\n\r\nmore"},
      {"LF-only head", "HTTP/1.0 200 OK\nServer: x\n\nbody\n\n", "HTTP/1.0 200 OK\nServer: x\n\n",
       "body\n\n"},
      {"starts with an empty line", "\r\nHTTP/1.0 200 OK\r\n\r\nbody", "\r\n",
       "HTTP/1.0 200 OK\r\n\r\nbody"},
      {"a line of CRs is empty", "HTTP/1.0 200 OK\r\n\r\r\r\nbody", "HTTP/1.0 200 OK\r\n\r\r\r\n",
       "body"},
      {"no empty line", "HTTP/1.0 200 OK\r\nServer: x\r\n", "HTTP/1.0 200 OK\r\nServer: x\r\n", ""},
      {"404 page", "HTTP/1.0 404 Not Found\r\n\r\n<h1>gone</h1>", "HTTP/1.0 404 Not Found\r\n\r\n",
       "<h1>gone</h1>"},
      {"500 page", "HTTP/1.1 500 Oops\r\nContent-Length: 2\r\n\r\nerror page",
       "HTTP/1.1 500 Oops\r\nContent-Length: 2\r\n\r\n", "error page"},
      {"gzip body", "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gzipBody,
       "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n", gzipBody},
      {"empty response", "", "", ""},
  };
  for (const auto& c : cases) {
    server.serve("/case", c.response);
    const Transcript t = get(server.url("/case"));
    EXPECT_EQ(t.responseHead, c.head) << c.name;
    EXPECT_EQ(t.responseBody, c.body) << c.name;
    EXPECT_EQ(fetchPage(server.url("/case")), c.body) << c.name;
  }
}

// A connection that ends before the body is no failure: request() returns normally, with the head
// kept and the body empty.
TEST_F(HttpClientTest, ServerClosingAfterTheHeadGivesAnEmptyBody) {
  server.serve("/page", okResponse("<html>never sent</html>"));
  server.setFault(ServerFault::kCloseAfterHead);
  const Transcript t = get(server.url("/page"));
  EXPECT_EQ(t.responseHead, headOf(okResponse("<html>never sent</html>")));
  EXPECT_EQ(t.responseBody, "");
}

TEST_F(HttpClientTest, UnusableUrlsFailWithoutReachingAnyServer) {
  const std::string port = std::to_string(server.port());
  const std::string refused = std::to_string(refusingPort());
  const std::string cases[] = {
      "https://127.0.0.1:" + port + "/core/",
      "127.0.0.1:" + port + "/core/",                                // the scheme is "127.0.0.1"
      "http" + std::string(21, 'x') + "://127.0.0.1:" + port + "/",  // cut, never "HTTP"
      "http://no-such-station.invalid/core/",
      "http:///core/",  // empty host
      "http://0.0.0.0:" + port + "/",
      "http://127.0.0.1:" + refused + "/",
      "http://127.0.0.1:0/",
      "http://127.0.0.1:65536/",
  };
  for (const std::string& url : cases) {
    // Filled beforehand, so that a failing request that cleared or partly wrote a string would
    // show. The values are set again for each URL.
    Transcript t = {"form", "old head", "old body"};
    try {
      HttpClient().request(true, url.c_str(), t.requestText, t.responseHead, t.responseBody);
      ADD_FAILURE() << url << " did not fail";
    } catch (const MessageFailure& failure) {
      EXPECT_STREQ(failure.what(), "<Connection Failed>") << url;
    }
    EXPECT_EQ(t.requestText, "form") << url;
    EXPECT_EQ(t.responseHead, "old head") << url;
    EXPECT_EQ(t.responseBody, "old body") << url;
    EXPECT_THROW(fetchPage(url), MessageFailure) << url;
  }
  // Connections are accepted in order, so one made by a failing URL would come first.
  get(server.url("/probe"));
  // Exactly one request, the probe's own, shows that none of the failing URLs got through to the
  // server.
  ASSERT_EQ(server.requests().size(), 1u);
  // rfind with position 0 looks at the start of the string alone, so this tests for a prefix.
  EXPECT_EQ(server.requests()[0].rfind("GET /probe ", 0), 0u);
}

// A reset connection is an empty answer and not a failure, so nothing is thrown here. Three
// entries for three fetches show that a fetch connects once and does not try again after a reset.
TEST_F(HttpClientTest, ResetAtAcceptGivesAnEmptyResponse) {
  server.setFault(ServerFault::kResetAtAccept);
  for (int i = 0; i < 3; ++i) {
    const Transcript t = get(server.url("/core/"));
    EXPECT_EQ(t.responseHead, "");
    EXPECT_EQ(t.responseBody, "");
  }
  EXPECT_EQ(server.requests().size(), 3u);
}

// The status code must be three digits starting with 2, on the same line as the version: "2",
// "20x" and a code on the second line do not count. Extra blanks before the code are allowed, and
// "HTTP" must be in capitals. A poor answer is told through goodAnswer alone; the fetch itself
// does not throw.
TEST_F(HttpClientTest, OnlyA2xxStatusLineIsAGoodAnswer) {
  struct Case {
    const char* response;
    bool good;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\nbody", true},
      {"HTTP/1.1 204 No Content\r\n\r\n", true},
      {"HTTP/1.0  299\n\nbody", true},
      {"HTTP/1.0 404 Not Found\r\n\r\n<html>Not Found</html>", false},
      {"HTTP/1.0 500 Internal Server Error\r\n\r\n", false},
      {"HTTP/1.0 301 Moved\r\nLocation: /x\r\n\r\n", false},
      {"HTTP/1.0 2\r\n\r\n", false},
      {"HTTP/1.0 20x\r\n\r\n", false},
      {"HTTP/1.0\r\n200 OK\r\n\r\n", false},
      {"http/1.0 200 OK\r\n\r\n", false},
      {"<html>no head at all</html>", false},
      {"", false},
  };
  for (const Case& c : cases) {
    server.serve("/page", c.response);
    const FetchedPage page = fetchAnsweredPage(server.url("/page"));
    EXPECT_EQ(page.goodAnswer, c.good) << c.response;
  }
  server.setFault(ServerFault::kResetAtAccept);
  EXPECT_FALSE(fetchAnsweredPage(server.url("/page")).goodAnswer);
}

TEST_F(HttpClientTest, StalledServersFailWithinTheTimeLimits) {
  // The limit that must end each fetch is short, the others 20 s, so that a
  // fetch that ran to another stands out by far more than a busy machine
  // adds. Trickled a byte per 20 ms, the page would take 20 s.
  constexpr milliseconds kLong{20000};
  // 1000 bytes at 20 ms each make the 20 s of the trickled page.
  const std::string body(1000, 'b');
  server.serve("/page", okResponse(body));
  // The leading line end is already the empty line that closes the head, so from the second byte
  // on the trickle is body. In "/page" the 700 ms run out after about 35 bytes, while the head is
  // still being read.
  server.serve("/body", "\n" + body);
  const struct {
    const char* name;
    ServerFault fault;
    const char* path;
    // In the order connect, idle, overall. A trickling server sends a byte every 20 ms and so does
    // not reach the idle limit; the overall limit has to end it. The silent server is ended by the
    // idle limit.
    FetchTimeLimits limits;
    double atLeast;  // the limit that ends it
  } cases[] = {
      {"silent server", ServerFault::kNeverAnswer, "/page", {kLong, milliseconds(300), kLong}, 0.3},
      {"trickling head", ServerFault::kTrickle, "/page", {kLong, kLong, milliseconds(700)}, 0.7},
      {"trickling body", ServerFault::kTrickle, "/body", {kLong, kLong, milliseconds(700)}, 0.7},
  };
  for (const auto& c : cases) {
    server.setFault(c.fault, milliseconds(20));
    const auto start = steadyNow();
    try {
      fetchPage(server.url(c.path), {}, {c.limits});
      ADD_FAILURE() << c.name << " did not fail";
    } catch (const MessageFailure& failure) {
      EXPECT_STREQ(failure.what(), "<Connection Failed>") << c.name;
    }
    const double elapsed = secondsSince(start);
    // The 0.01 s allow for rounding between the wait and this clock. The upper bound of 5 s more
    // stays far below the 20 s of the other limits.
    EXPECT_GE(elapsed, c.atLeast - 0.01) << c.name;
    EXPECT_LT(elapsed, c.atLeast + 5) << c.name;
  }
}

// The server keeps the connection open after its answer, so the announced length must end the
// fetch. A length of 0 is an announcement too and ends it with an empty body; waiting for the
// close instead would run into the idle limit and throw.
TEST_F(HttpClientTest, BodyOfTheAnnouncedLengthEndsTheFetchWithoutTheClose) {
  const struct {
    const char* name;
    std::string response;
    std::string body;
  } cases[] = {
      {"the usual head", okResponse("the page"), "the page"},
      {"any case, blanks around the number", "HTTP/1.0 200 OK\r\ncontent-LENGTH: \t 4 \r\n\r\nfour",
       "four"},
      {"the first of two lengths", "HTTP/1.0 200 OK\nContent-Length: 3\nContent-Length: 9\n\nabc",
       "abc"},
      {"nothing announced", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
      {"more than announced, sent at once: taken as it came",
       "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", "abcdef"},
  };
  server.setFault(ServerFault::kHoldOpen);
  for (const auto& c : cases) {
    server.serve("/held", c.response);
    const auto start = steadyNow();
    EXPECT_EQ(fetchPage(server.url("/held")), c.body) << c.name;
    // 0.8 of the 10 s idle limit is 8 s: a fetch that had waited for that limit would take longer.
    EXPECT_LT(secondsSince(start), 0.8 * kIdleTimeout.count() / 1000) << c.name;
  }
}

// The header name must match whole, though in any case, and nothing but digits may follow apart
// from blanks. The 23-digit number does not fit in 64 bits and is rejected rather than wrapped.
TEST(AnnouncedLength, ReadsOnlyADecimalNumberThatFits) {
  const struct {
    std::string head;
    bool announced;
    std::size_t length;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 1234\r\n\r\n", true, 1234},
      {"HTTP/1.0 200 OK\r\nCONTENT-LENGTH:7\r\n\r\n", true, 7},
      {"HTTP/1.0 200 OK\r\nX-Content-Length: 7\r\n\r\n", false, 0},
      {"HTTP/1.0 200 OK\r\nContent-Length: 7x\r\n\r\n", false, 0},
      {"HTTP/1.0 200 OK\r\nContent-Length: -7\r\n\r\n", false, 0},
      {"HTTP/1.0 200 OK\r\nContent-Length: \r\n\r\n", false, 0},
      {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", false, 0},
      {"HTTP/1.0 200 OK\r\n\r\n", false, 0},
  };
  for (const auto& c : cases) {
    std::size_t length = 0;
    EXPECT_EQ(announcedLength(c.head, length), c.announced) << c.head;
    // A rejected head must also leave the length at the 0 it had before the call.
    EXPECT_EQ(length, c.length) << c.head;
  }
}

TEST_F(HttpClientTest, NoFetchGoesOnPastTheRunDeadline) {
  server.serve("/page", okResponse("late"));
  server.setFault(ServerFault::kNeverAnswer);
  const auto start = steadyNow();
  // The normal limits are 10 s idle and 30 s overall, so with a silent server only the run
  // deadline, 300 ms away, can end the fetch this early.
  EXPECT_THROW(
      fetchPage(server.url("/page"), {}, {kFetchTimeLimits, steadyNow() + milliseconds(300)}),
      MessageFailure);
  const double elapsed = secondsSince(start);
  EXPECT_GE(elapsed, 0.29);
  EXPECT_LT(elapsed, 0.8 * kIdleTimeout.count() / 1000);
  // A deadline already past fails before anything is sent.
  server.setFault(ServerFault::kNone);
  // The server would now answer, so a fetch that ignored the deadline would succeed and add a
  // request. The count is taken here because the first fetch may have added one.
  const std::size_t before = server.requests().size();
  EXPECT_THROW(fetchPage(server.url("/page"), {}, {kFetchTimeLimits, steadyNow()}), MessageFailure);
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(HttpClientTest, SlowServerWithinTheLimitsIsReadWhole) {
  // 23 bytes 20 ms apart, about 0.5 s, within limits that a busy machine's
  // late wake-ups cannot reach.
  const FetchBudget shortLimits{{milliseconds(1000), milliseconds(1000), milliseconds(10000)}};
  server.serve("/page", "HTTP/1.0 200 OK\r\n\r\nslow");
  server.setFault(ServerFault::kTrickle, milliseconds(20));
  EXPECT_EQ(fetchPage(server.url("/page"), {}, shortLimits), "slow");
}

TEST_F(HttpClientTest, BodyRoomGrowsWithThePage) {
  // Must equal the room that the client takes first for a body, 16384 bytes; the 900-byte page
  // checks this exactly.
  constexpr std::size_t kFirstRoom = 16 * 1024;
  for (const std::size_t size : {std::size_t{900}, kFirstRoom - 1, kFirstRoom + 1,
                                 std::size_t{100} * 1024, std::size_t{3} << 20}) {
    std::string body(size, 'x');
    // Marks every 97th byte with a letter that depends on its place, such as 't' at 97 and 'm' at
    // 194, so bytes lost or moved while the buffer grows would show.
    for (std::size_t i = 0; i < size; i += 97) body[i] = static_cast<char>('a' + i % 26);
    server.serve("/page", okResponse(body));
    const ByteBuffer page = fetchPage(server.url("/page"));
    EXPECT_TRUE(page == body) << size;
    // An ordinary page takes the first room alone; a larger one at most
    // about twice its size.
    if (size < kFirstRoom / 2) {
      EXPECT_EQ(page.capacity(), kFirstRoom) << size;
    } else {
      // Allows for room that doubles as it grows: a 3 MiB page may hold up to 6 MiB and 16 KiB.
      EXPECT_LE(page.capacity(), 2 * size + kFirstRoom) << size;
    }
  }
}

TEST_F(HttpClientTest, ReadsA16MebibyteBodyWholeAndQuickly) {
  std::string body(16u << 20, '\0');
  // i * 7 alone repeats every 256 bytes, which would hide a lost block of such a size. i / 511
  // breaks this: after a lost 4096-byte block the values would be off by 8 or 9.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 511);
  server.serve("/big", okResponse(body, "application/octet-stream"));
  const auto start = steadyNow();
  // Copies the bytes out while the temporary buffer still lives; a view kept beyond this statement
  // would dangle. The copy counts towards the time.
  const std::string received(fetchPage(server.url("/big")).view());
  const double elapsed = secondsSince(start);
  EXPECT_EQ(received.size(), body.size());
  // Compared inside EXPECT_TRUE, so a mismatch does not print 16 MiB of data.
  EXPECT_TRUE(received == body);
  RecordProperty("seconds", std::to_string(elapsed));
  EXPECT_LT(elapsed, 1.0);
}

// What readResponse gives when the far end of a socket pair sends `response`
// in pieces of `piece` bytes and then `repeat` again and again, `repeats`
// times or (0) until the reader goes away.
struct ReadOutcome {
  bool withinLimits = false;
  std::string head;
  ByteBuffer body;
};

// The sending runs in its own thread because a response larger than the socket's buffer would
// block the sender until someone reads. Small pieces make short reads likely, so that line ends
// and markers get cut; the stream may still join pieces before they are read.
ReadOutcome readFromPair(const std::string& response, std::size_t piece,
                         std::string_view dropBefore, const std::string& repeat = "",
                         std::size_t repeats = 0) {
  int descriptors[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, descriptors) != 0) return {};
  Socket near(descriptors[0]);
  // The lambda refers to this function's parameters, so the thread must be joined before the
  // function returns. `far` is captured by value, as its initialiser shows.
  std::thread writer([&, far = descriptors[1]] {
    bool open = true;
    for (std::size_t sent = 0; open && sent < response.size(); sent += piece) {
      const std::size_t count = std::min(piece, response.size() - sent);
      // MSG_NOSIGNAL makes a send to a closed reader return an error; without it the SIGPIPE
      // signal would end the whole test program. The error clears `open`, which stops both loops.
      open = ::send(far, response.data() + sent, count, MSG_NOSIGNAL) > 0;
    }
    for (std::size_t turn = 0; open && !repeat.empty() && (repeats == 0 || turn < repeats);
         ++turn) {
      // A send may take just part of a large block, so the rest follows from where it stopped.
      // After the last turn, shutdown tells the reader that the response is over.
      for (std::size_t sent = 0; open && sent < repeat.size();) {
        const ssize_t count = ::send(far, repeat.data() + sent, repeat.size() - sent, MSG_NOSIGNAL);
        open = count > 0;
        sent += open ? static_cast<std::size_t>(count) : 0;
      }
    }
    ::shutdown(far, SHUT_WR);
  });
  ReadOutcome outcome;
  outcome.withinLimits = readResponse(near, milliseconds(5000), steadyNow() + milliseconds(20000),
                                      outcome.head, outcome.body, dropBefore);
  // Must come before the join: closing the reading end is what makes the sends of an endless
  // writer fail. In the other order a writer blocked on a full buffer would never finish, and the
  // join would wait forever.
  near = Socket();
  writer.join();
  ::close(descriptors[1]);
  return outcome;
}

TEST(ResponseReader, DropsTheBodyBeforeItsFirstMarkerWhereverTheReadsCutIt) {
  // The head holds the marker too, so a search that began in the head would keep too much of the
  // body.
  const std::string head = "HTTP/1.0 200 OK\r\nX-Note: artist\r\n\r\n";
  const struct {
    const char* name;
    std::string body;
    std::string marker;
    std::string want;
  } cases[] = {
      {"marker after filler", "<p>news</p>\nartist<TD>x</TD>", "artist", "artist<TD>x</TD>"},
      {"marker first", "artist only", "artist", "artist only"},
      {"only the first occurrence counts", "a artist1 artist2", "artist", "artist1 artist2"},
      {"marker at the very end", "filler artist", "artist", "artist"},
      {"no marker: nothing is kept", "fill arti", "artist", ""},
      {"the head's marker is not the body's", "no marker here", "artist", ""},
      {"empty body", "", "artist", ""},
      {"no marker asked for: all is kept", "fill artist", "", "fill artist"},
  };
  for (const auto& c : cases) {
    // The pieces shorter than the six-byte marker can split it between reads at different places;
    // 65536 sends head and body at once.
    for (const std::size_t piece : {1, 2, 3, 5, 7, 64, 65536}) {
      const ReadOutcome outcome = readFromPair(head + c.body, piece, c.marker);
      EXPECT_TRUE(outcome.withinLimits) << c.name << ", pieces of " << piece;
      EXPECT_EQ(outcome.head, head) << c.name << ", pieces of " << piece;
      EXPECT_EQ(outcome.body.view(), c.want) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(ResponseReader, FindsTheMarkerAtEveryOffsetAmongNearMisses) {
  // Each near miss shares the marker's first and last byte or most of it.
  const std::string nearMisses = "artisx aXtist a.....t artis artistt"s.substr(0, 30);
  // The body is the filler cut to `offset` bytes, then the marker, then more filler. For offset 45
  // two copies of the 30 bytes are joined and cut from 60 to 45.
  for (std::size_t offset = 0; offset < 200; ++offset) {
    std::string before;
    while (before.size() < offset) before += nearMisses;
    before.resize(offset);
    // A prefix that held the whole marker would have its first occurrence before `offset`, and the
    // expected text below would not apply.
    if (before.find("artist") != std::string::npos) continue;
    const std::string body = before + "artist" + nearMisses;
    const ReadOutcome outcome = readFromPair("HTTP/1.0 200 OK\r\n\r\n" + body, 65536, "artist");
    EXPECT_EQ(outcome.body.view(), body.substr(offset)) << "offset " << offset;
  }
}

TEST(ResponseReader, HeadOrBodyBeyondItsCapFailsAndKeepsNothing) {
  // At 64 KiB a block, the 16 MiB head limit is passed after about 256 blocks and the 256 MiB body
  // limit after about 4096.
  const std::string filler(64 * 1024, 'f');
  const std::string ok = "HTTP/1.0 200 OK\r\n\r\n";
  // The head is capped both as many lines and as one line without an end. In the last case nothing
  // of the body is kept, yet it must fail too, because the body limit counts the bytes as sent and
  // not those held.
  const struct {
    const char* name;
    std::string opening;
    std::string endless;
    std::string marker;
  } cases[] = {
      {"endless head", "HTTP/1.0 200 OK\r\n", "X-Filler: " + filler + "\r\n", ""},
      {"endless head line", "HTTP/1.0 200 OK\r\n", filler, ""},
      {"endless body held whole", ok, filler, ""},
      {"endless body held from its marker", ok + "artist", filler, "artist"},
      {"endless body without its marker", ok, filler, "artist"},
  };
  for (const auto& c : cases) {
    // Without a repeat count the writer sends until the reader goes away, so the reader's own
    // limit has to end the case.
    const ReadOutcome outcome = readFromPair(c.opening, 65536, c.marker, c.endless);
    EXPECT_FALSE(outcome.withinLimits) << c.name;
    EXPECT_EQ(outcome.head, "") << c.name;
    EXPECT_EQ(outcome.body.view(), "") << c.name;
  }
}

TEST(ResponseReader, BodyOfExactlyTheCapIsReadWhole) {
  std::string piece(1 << 20, '\0');
  for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 7 + i / 511);
  // 256 MiB in pieces of 1 MiB makes 256 pieces, exactly the limit, which is still allowed.
  const std::size_t pieces = kMaxBodyBytes / piece.size();
  const ReadOutcome outcome = readFromPair("HTTP/1.0 200 OK\r\n\r\n", 65536, "", piece, pieces);
  EXPECT_TRUE(outcome.withinLimits);
  // Must hold before the loop, whose substr calls need the full size to stay in range.
  ASSERT_EQ(outcome.body.size(), kMaxBodyBytes);
  for (std::size_t i = 0; i < pieces; ++i) {
    // Compares piece by piece and stops at the first difference, so a failure names the piece
    // rather than printing its bytes.
    ASSERT_TRUE(outcome.body.view().substr(i * piece.size(), piece.size()) == piece) << i;
  }
}

}  // namespace
