#include "store/playlist_entry.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string recordBytes(const PlaylistEntry& entry) {
  std::ostringstream out(std::ios::binary);
  entry.writeTo(out);
  return out.str();
}

TEST(PlaylistEntry, WritesTheDocumentedRecordLayout) {
  const std::string want(
      "\x05\x00\x00\x00"
      "10:04"
      "\x03\x00\x00\x00"
      "ABC"
      "\x02\x00\x00\x00"
      "xy",
      22);
  EXPECT_EQ(recordBytes(PlaylistEntry("10:04", "ABC", "xy")), want);
  EXPECT_EQ(recordBytes(PlaylistEntry("", "", "")), std::string(12, '\0'));
}

TEST(PlaylistEntry, RoundTripsAnyBytes) {
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high.push_back(static_cast<char>(b));
  const PlaylistEntry cases[] = {
      {"", "", ""},
      {std::string("\0\0", 2), std::string("a\0b", 3), std::string(1, '\0')},
      {high, "\\'\"%s", std::string(300, 'x')},
  };
  for (const PlaylistEntry& entry : cases) {
    std::istringstream in(recordBytes(entry), std::ios::binary);
    PlaylistEntry read;
    ASSERT_TRUE(read.readFrom(in)) << entry.time;
    EXPECT_EQ(read, entry);
  }
}

TEST(PlaylistEntry, ReadComesUpShortOnEveryCutOfARecord) {
  const std::string whole = recordBytes(PlaylistEntry("10:04", "ABC", "xy"));
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    std::istringstream in(whole.substr(0, cut), std::ios::binary);
    PlaylistEntry read;
    EXPECT_FALSE(read.readFrom(in)) << "cut at " << cut;
  }
}

TEST(PlaylistEntry, HugeLengthFieldReadsShortWithoutAllocatingIt) {
  // A length of 4 GiB - 1 followed by only a few bytes.
  std::istringstream in(std::string("\xFF\xFF\xFF\xFF"
                                    "abc",
                                    7),
                        std::ios::binary);
  PlaylistEntry read;
  EXPECT_FALSE(read.readFrom(in));
  EXPECT_LT(read.time.capacity(), 1u << 20);
}

}  // namespace
