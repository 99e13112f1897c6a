#include "store/playlist_entry.h"

#include <algorithm>

PlaylistEntry::PlaylistEntry(const std::string& time, const std::string& artist,
                             const std::string& title)
    : time(time), artist(artist), title(title) {}

void putFixed32(std::ostream& out, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                         static_cast<char>((value >> 16) & 0xFF),
                         static_cast<char>((value >> 24) & 0xFF)};
  out.write(bytes, 4);
}

bool getFixed32(std::istream& in, std::uint32_t& value) {
  unsigned char bytes[4] = {};
  in.read(reinterpret_cast<char*>(bytes), 4);
  if (!in) return false;
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

namespace {

void putString(std::ostream& out, const std::string& text) {
  putFixed32(out, static_cast<std::uint32_t>(text.size()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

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
  putString(out, time);
  putString(out, artist);
  putString(out, title);
}

bool PlaylistEntry::readFrom(std::istream& in) {
  return getString(in, time) && getString(in, artist) && getString(in, title);
}

bool operator==(const PlaylistEntry& a, const PlaylistEntry& b) {
  return a.time == b.time && a.artist == b.artist && a.title == b.title;
}
