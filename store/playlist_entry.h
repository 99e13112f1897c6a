#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

// One played song. All three fields are raw bytes as scraped; nothing converts
// them.
//
// A record in the store file is three length-prefixed byte strings
// (store/field_coding.h), with no terminator, padding or checksum:
//
//   offset      size  content
//   0           4     T, length of `time`, unsigned 32-bit little-endian
//   4           T     bytes of `time`
//   4+T         4     A, length of `artist`
//   8+T         A     bytes of `artist`
//   8+T+A       4     S, length of `title`
//   12+T+A      S     bytes of `title`
//
// The file is the plain concatenation of records, oldest first.
struct PlaylistEntry {
  PlaylistEntry() = default;
  PlaylistEntry(const std::string& time, const std::string& artist, const std::string& title);

  // Writes one record to a binary stream; checks nothing.
  void writeTo(std::ostream& out) const;

  // Reads one record. True only when the whole record was read; after false
  // the entry's content is not to be used.
  bool readFrom(std::istream& in);

  std::string time;
  std::string artist;
  std::string title;
};

bool operator==(const PlaylistEntry& a, const PlaylistEntry& b);

// The same records held in one byte string, as the store keeps them in memory.

// Appends the record of the three strings to `records`.
void appendRecord(std::string& records, const std::string& time, const std::string& artist,
                  const std::string& title);
// Whether a whole record starts at `start`; if so, `end` is set to where it ends.
bool wholeRecordAt(std::string_view records, std::size_t start, std::size_t& end);
// The song of the whole record at `start`.
PlaylistEntry entryAt(std::string_view records, std::size_t start);
// Whether the whole record at `start` holds exactly these three strings.
bool sameSongAt(std::string_view records, std::size_t start, std::string_view time,
                std::string_view artist, std::string_view title);
