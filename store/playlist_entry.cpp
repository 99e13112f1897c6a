#include "store/playlist_entry.h"

#include <algorithm>

PlaylistEntry::PlaylistEntry(const std::string& time, const std::string& artist,
                             const std::string& title)
    : time(time), artist(artist), title(title) {}

bool getFixed32(std::istream& in, std::uint32_t& value) {
  unsigned char bytes[4] = {};
  in.read(reinterpret_cast<char*>(bytes), 4);
  if (!in) return false;
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

namespace {

// Reads one length-prefixed string. The bytes come in chunks, so a damaged
// length of gigabytes only allocates what the file really holds before the
// read comes up short.
bool getString(std::istream& in, std::string& text) {
  constexpr std::size_t kChunk = 64 * 1024;
  std::uint32_t length = 0;
  if (!getFixed32(in, length)) return false;
  text.clear();
  while (text.size() < length) {
    const std::size_t have = text.size();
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
  return getString(in, time) && getString(in, artist) && getString(in, title);
}

bool operator==(const PlaylistEntry& a, const PlaylistEntry& b) {
  return a.time == b.time && a.artist == b.artist && a.title == b.title;
}

namespace {

void appendFixed32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

std::uint32_t fixed32At(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// The string of the record field that starts at `at`; `at` moves past it.
std::string_view fieldAt(std::string_view records, std::size_t& at) {
  const std::size_t length = fixed32At(records, at);
  const std::string_view field = records.substr(at + 4, length);
  at += 4 + length;
  return field;
}

}  // namespace

void appendField(std::string& out, std::string_view field) {
  appendFixed32(out, static_cast<std::uint32_t>(field.size()));
  out += field;
}

bool nextField(std::string_view bytes, std::size_t& at, std::string_view& field) {
  if (at > bytes.size() || bytes.size() - at < 4) return false;
  const std::size_t length = fixed32At(bytes, at);
  if (bytes.size() - at - 4 < length) return false;
  field = fieldAt(bytes, at);
  return true;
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

std::string_view timeAt(std::string_view records, std::size_t start) {
  return fieldAt(records, start);
}
