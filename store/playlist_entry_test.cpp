/*
 * Pins down the byte format of a playlist record and the two ways to read it: from a stream with
 * readFrom, and in place within one long string. Expected bytes are spelled out once by hand; the
 * other tests build their input with recordBytes, so they rely on that layout. Damaged input is
 * covered too: cut records and lengths far beyond the bytes that follow must be refused, not
 * trusted.
 */
#include "store/playlist_entry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string_view>
#include <vector>

namespace {

std::string recordBytes(const PlaylistEntry& entry) {
  std::ostringstream out(std::ios::binary);
  entry.writeTo(out);
  return out.str();
}

TEST(PlaylistEntry, WritesTheDocumentedRecordLayout) {
  // The size is given because the text holds zero bytes: three 4-byte lengths and 5 + 3 + 2
  // characters make 22. The literals are split after each length, as "\x00" followed by "10:04"
  // would be read as one longer hex escape.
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
  // An int counter, since an 8-bit one could never pass 0xFF and end the loop.
  for (int b = 0x80; b <= 0xFF; ++b) high.push_back(static_cast<char>(b));
  // The 300-character title needs a second length byte: 300 is 0x012C, stored as 2C 01 00 00.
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
  // Cut 9 falls exactly between two fields, after the time's 4 + 5 bytes, and must fail like the
  // others.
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
  // A capacity under 1 MiB shows that the string did not reserve what the length claimed.
  EXPECT_LT(read.time.capacity(), 1u << 20);
}

TEST(PlaylistEntry, RecordsInOneStringMatchTheStreamedOnes) {
  const PlaylistEntry songs[] = {
      {"10:04", "ABC", "xy"}, {"", "", ""}, {"t", std::string("a\0b", 3), ""}};
  std::string records;
  std::vector<std::size_t> starts;
  for (const PlaylistEntry& song : songs) {
    // Taken before the append, so the starts are 0, 22 and 34, and the whole string is 50 bytes.
    starts.push_back(records.size());
    appendRecord(records, song.time, song.artist, song.title);
  }
  std::string streamed;
  for (const PlaylistEntry& song : songs) streamed += recordBytes(song);
  EXPECT_EQ(records, streamed);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    std::size_t end = 0;
    ASSERT_TRUE(wholeRecordAt(records, starts[i], end)) << i;
    EXPECT_EQ(end, i + 1 < starts.size() ? starts[i + 1] : records.size()) << i;
    EXPECT_EQ(entryAt(records, starts[i]), songs[i]) << i;
    EXPECT_TRUE(sameSongAt(records, starts[i], songs[i].time, songs[i].artist, songs[i].title))
        << i;
  }
  // The same bytes split into other fields, or one field differing, are another song.
  const struct {
    const char* time;
    const char* artist;
    const char* title;
  } others[] = {{"10:0", "4ABC", "xy"},  {"10:04", "AB", "Cxy"}, {"10:04", "ABC", "x"},
                {"10:04", "ABC", "xyz"}, {"10:04", "abc", "xy"}, {"10:04 ", "ABC", "xy"}};
  for (const auto& other : others) {
    EXPECT_FALSE(sameSongAt(records, 0, other.time, other.artist, other.title))
        << other.time << '/' << other.artist << '/' << other.title;
  }
  // Every cut inside the last record, and a length of 4 GiB - 1, make no whole record.
  for (std::size_t cut = starts.back(); cut < records.size(); ++cut) {
    std::size_t end = 0;
    // The first cut leaves nothing at the start asked for; recordStarts relies on false there to
    // end its walk.
    EXPECT_FALSE(wholeRecordAt(std::string_view(records).substr(0, cut), starts.back(), end))
        << "cut at " << cut;
  }
  std::size_t end = 0;
  EXPECT_FALSE(wholeRecordAt(std::string("\xFF\xFF\xFF\xFF"
                                         "abcdefgh",
                                         12),
                             0, end));
  // A start past the end must also give false, rather than throw.
  EXPECT_FALSE(wholeRecordAt(records, records.size() + 1, end));
}

}  // namespace
