/*
 * Codes a song as three length-prefixed fields, both on streams and inside one byte string. The
 * order time, artist, title is repeated in the writing, reading and comparing code and must stay
 * the same in all of them. For byte strings, wholeRecordAt does the bounds checking; entryAt and
 * sameSongAt check nothing themselves and need a start that it has accepted.
 */
#include "store/playlist_entry.h"

#include <algorithm>

#include "store/field_coding.h"

PlaylistEntry::PlaylistEntry(const std::string& time, const std::string& artist,
                             const std::string& title)
    : time(time), artist(artist), title(title) {}

namespace {

// Reads one length-prefixed string. The bytes come in chunks, so a damaged
// length of gigabytes only allocates what the file really holds before the
// read comes up short.
bool getString(std::istream& in, std::string& text) {
  constexpr std::size_t kChunk = 64 * 1024;
  std::uint32_t length = 0;
  if (!getFixed32(in, length)) return false;
  // The loop counts progress by the text's size, so old content has to go first; a length of 0
  // then succeeds with an empty string.
  text.clear();
  while (text.size() < length) {
    const std::size_t have = text.size();
    // A length of 150000 is read as 65536, 65536 and 18928 bytes.
    const std::size_t want = std::min<std::size_t>(kChunk, length - have);
    text.resize(have + want);
    in.read(&text[have], static_cast<std::streamsize>(want));
    if (!in) return false;
  }
  return true;
}

}  // namespace

void PlaylistEntry::writeTo(std::ostream& out) const {
  std::string record;
  appendRecord(record, time, artist, title);
  out.write(record.data(), static_cast<std::streamsize>(record.size()));
}

bool PlaylistEntry::readFrom(std::istream& in) {
  // Stops at the first short field, so false covers a clean end of the stream as well as a record
  // cut part-way.
  return getString(in, time) && getString(in, artist) && getString(in, title);
}

bool operator==(const PlaylistEntry& a, const PlaylistEntry& b) {
  return a.time == b.time && a.artist == b.artist && a.title == b.title;
}

void appendRecord(std::string& records, const std::string& time, const std::string& artist,
                  const std::string& title) {
  for (const std::string* field : {&time, &artist, &title}) appendField(records, *field);
}

bool wholeRecordAt(std::string_view records, std::size_t start, std::size_t& end) {
  // Lengths are added up in 64 bits, so a damaged length only makes the record too long.
  if (start > records.size()) return false;
  std::uint64_t at = start;
  for (int field = 0; field < 3; ++field) {
    // `at` is at most the size here, so the subtraction cannot wrap. Fields of 2, 1 and 1 bytes
    // move `at` from 0 to 6, 11 and 16; `end` stays untouched on failure.
    if (records.size() - at < 4) return false;
    at += 4 + static_cast<std::uint64_t>(fixed32At(records, static_cast<std::size_t>(at)));
    if (at > records.size()) return false;
  }
  end = static_cast<std::size_t>(at);
  return true;
}

PlaylistEntry entryAt(std::string_view records, std::size_t start) {
  PlaylistEntry entry;
  entry.time = std::string(fieldAt(records, start));
  entry.artist = std::string(fieldAt(records, start));
  entry.title = std::string(fieldAt(records, start));
  return entry;
}

bool sameSongAt(std::string_view records, std::size_t start, std::string_view time,
                std::string_view artist, std::string_view title) {
  // `start` is a local copy that fieldAt moves on, and && fixes the left-to-right order the fields
  // need.
  return fieldAt(records, start) == time && fieldAt(records, start) == artist &&
         fieldAt(records, start) == title;
}
