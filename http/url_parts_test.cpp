/*
 * Checks HttpClient::parseUrl against a table of URLs and copyTruncated against a small buffer. A
 * table row holds a URL and the parts expected from it, and one test walks all the rows, so a new
 * case needs only a new row.
 */
#include "http/url_parts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "http/http_client.h"

namespace {

struct UrlCase {
  std::string url;
  std::string scheme;
  std::string host;
  std::int32_t port;
  std::string path;
};

// Puts the URL into the message of a failed check, which otherwise would not tell the row.
std::ostream& operator<<(std::ostream& out, const UrlCase& c) { return out << '"' << c.url << '"'; }

// 1502 bytes: the cut at 1023 keeps the slash and 1022 of the p's, so the final Q must not appear.
const std::string kLongPath = "/" + std::string(1500, 'p') + "Q";

// The number rows pin the 32-bit wrap: 4294967377 is 2^32 + 81 and gives 81, while 65617, which is
// 2^16 + 81, stays whole. With 252 letters ":81" just fills the 255 bytes of host; with 253 only
// ":8" is left, hence port 8. Some literals are split after \xe4 because a hex escape takes in
// every hex digit that follows, and the d of "dio" is one.
const UrlCase kCases[] = {
    {"http://Radio.Example.ORG/core/playlist.php3", "HTTP", "RADIO.EXAMPLE.ORG", 80,
     "/core/playlist.php3"},
    {"http://Radio.example:8080", "HTTP", "RADIO.EXAMPLE", 8080, ""},
    {"radio.example/Core/Playlist.PHP3", "HTTP", "RADIO.EXAMPLE", 80, "/Core/Playlist.PHP3"},
    // Without a scheme the port's colon is taken for the scheme's.
    {"radio.example:8080/core/", "RADIO.EXAMPLE", "8080", 80, "/core/"},
    {"https://radio.example/core/", "HTTPS", "RADIO.EXAMPLE", 80, "/core/"},
    {"http:/radio.example/core/", "HTTP", "", 80, "/radio.example/core/"},
    {"http:///core/", "HTTP", "", 80, "/core/"},
    {"http://radio.example?Show=A#b", "HTTP", "RADIO.EXAMPLE", 80, "?Show=A#b"},
    {"http://radio.example#Top", "HTTP", "RADIO.EXAMPLE", 80, "#Top"},
    {"http://Joe@radio.example/x", "HTTP", "JOE", 80, "@radio.example/x"},
    {"", "HTTP", "", 80, ""},
    {"http://h:81:82/x", "HTTP", "H", 81, "/x"},
    {"http://h:-1/", "HTTP", "H", -1, "/"},
    {"http://h:65617/", "HTTP", "H", 65617, "/"},
    {"http://h:0/", "HTTP", "H", 0, "/"},
    {"http://h:/", "HTTP", "H", 0, "/"},
    {"http://h:-/", "HTTP", "H", 0, "/"},
    {"http://h:x81/", "HTTP", "H", 0, "/"},
    {"http://h:4294967377/", "HTTP", "H", 81, "/"},
    {"http://h:2147483648/", "HTTP", "H", INT32_MIN, "/"},
    {"http://192.168.0.10:8000/a", "HTTP", "192.168.0.10", 8000, "/a"},
    {"Http://ra\xe4"
     "dio/x",
     "HTTP", "RA", 80,
     "\xe4"
     "dio/x"},
    {"http://[::1]:80/", "HTTP", "", 80, "[::1]:80/"},
    {"ftp://a b", "FTP", "A", 80, " b"},
    {"\xe4scheme:x", "\xe4SCHEME", "X", 80, ""},
    // Cuts: 19 bytes of scheme, 255 of host (before the port is looked for), 1023 of path.
    {std::string(25, 's') + "://h/", std::string(19, 'S'), "H", 80, "/"},
    {"http://" + std::string(300, 'a') + ":81/p", "HTTP", std::string(255, 'A'), 80, "/p"},
    {"http://" + std::string(252, 'a') + ":81/p", "HTTP", std::string(252, 'A'), 81, "/p"},
    {"http://" + std::string(253, 'a') + ":81/p", "HTTP", std::string(253, 'A'), 8, "/p"},
    {"http://h" + kLongPath, "HTTP", "H", 80, kLongPath.substr(0, 1023)},
};

TEST(ParseUrl, SplitsEachCase) {
  for (const UrlCase& c : kCases) {
    const UrlParts parts = HttpClient::parseUrl(c.url.c_str());
    // The expected side is a std::string, so the char arrays are compared by content and not by
    // address.
    EXPECT_EQ(parts.scheme, c.scheme) << c;
    EXPECT_EQ(parts.host, c.host) << c;
    EXPECT_EQ(parts.port, c.port) << c;
    EXPECT_EQ(parts.path, c.path) << c;
  }
}

TEST(CopyTruncated, CopiesAtMostCapacityLessOneAndAlwaysTerminates) {
  char dest[5];
  // Filled with non-zero bytes, so that a missing terminator cannot pass unnoticed.
  std::memset(dest, 'x', sizeof dest);
  copyTruncated(dest, "abcdefg", sizeof dest);
  EXPECT_STREQ(dest, "abcd");
  // A shorter text over a longer one: the old "cd" must not show behind "ab".
  copyTruncated(dest, "ab", sizeof dest);
  EXPECT_STREQ(dest, "ab");
  // Capacity 1 has room for the terminator alone.
  copyTruncated(dest, "zz", 1);
  EXPECT_STREQ(dest, "");
}

}  // namespace
