/*
 * Turns playlist entries into lines of text and writes them to a stream. printRecentEntries and
 * listEntries take the formatter as a parameter; formatEntry converts artist and title and lays
 * them out by the pattern, while formatListLine uses a fixed layout. The case mode, pattern and
 * item count are read from the shared outputSettings when needed, so they must be set before.
 */
#include "app/entry_output.h"

#include "app/output_settings.h"
#include "platform/code_page.h"

// Mode 0 keeps the byte, 1 lowers it and any other value raises it.
char convertAnsiByte(char byte, std::int32_t mode) {
  if (mode == 0) return byte;
  // Where char is signed, 0xC4 would be negative and match no case below without this cast.
  const unsigned char value = static_cast<unsigned char>(byte);
  if (mode == 1) {
    // The umlauts are named here because they are the ones the station uses.
    switch (value) {
      case 0xC4:
        return static_cast<char>(0xE4);
      case 0xD6:
        return static_cast<char>(0xF6);
      case 0xDC:
        return static_cast<char>(0xFC);
      default:
        lowerCaseAnsi(&byte, 1);
        return byte;
    }
  }
  switch (value) {
    case 0xE4:
      return static_cast<char>(0xC4);
    case 0xF6:
      return static_cast<char>(0xD6);
    case 0xFC:
      return static_cast<char>(0xDC);
    default:
      upperCaseAnsi(&byte, 1);
      return byte;
  }
}

std::string convertText(const std::string& text) {
  // The case step must come first: it tests for ANSI byte values, which the OEM translation may
  // change.
  std::string result = convertCase(text);
  ansiToOem(result);
  return result;
}

std::string removeEscapingBackslashes(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The station escapes quotes with a backslash; the backslash goes, the
    // byte after it stays, even when it is a backslash itself.
    if (text[i] == '\\') {
      if (i + 1 == text.size()) break;
      ++i;
    }
    result.push_back(text[i]);
  }
  return result;
}

std::string convertCase(const std::string& text) {
  const std::int32_t mode = outputSettings.convertMode;
  if (mode == 0) return text;
  std::string result = removeEscapingBackslashes(text);
  for (char& byte : result) byte = convertAnsiByte(byte, mode);
  return result;
}

// Inserted text is not scanned again: the pattern "%s%%" with the title "5%a" gives "5%a%".
std::string expandPattern(const std::string& time, const std::string& artist,
                          const std::string& title) {
  const std::string& pattern = outputSettings.linePattern;
  std::string result;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      result.push_back(pattern[i]);
      continue;
    }
    if (i + 1 == pattern.size()) break;
    switch (pattern[++i]) {
      case '%':
        result.push_back('%');
        break;
      case 'a':
      case 'A':
        result += artist;
        break;
      case 's':
      case 'S':
        result += title;
        break;
      case 't':
      case 'T':
        result += time;
        break;
      default:
        break;
    }
  }
  return result;
}

std::string composeEntry(const std::string& time, const std::string& artist,
                         const std::string& title) {
  // The pattern needs both parts; with one missing the other stands alone, without the time, and
  // with both missing the result is empty.
  if (artist.empty()) return title;
  if (title.empty()) return artist;
  return expandPattern(time, artist, title);
}

std::string formatEntry(const PlaylistEntry& entry) {
  // Converted before composeEntry tests for empty text: with a mode other than 0, an artist of a
  // single backslash becomes empty, and the title is printed alone.
  const std::string title = convertText(entry.title);
  const std::string artist = convertText(entry.artist);
  return composeEntry(entry.time, artist, title);
}

void forEachRecentEntry(const PlaylistStore& store,
                        const std::function<void(const PlaylistEntry&)>& visit) {
  const StoredEntries entries = store.entries();
  std::uint32_t visited = 0;
  // The store keeps the newest entry last, so with five entries and an itemCount of 3 this visits
  // the fifth, fourth and third.
  for (auto it = entries.rbegin(); it != entries.rend() && visited < outputSettings.itemCount;
       ++it, ++visited) {
    visit(*it);
  }
}

void printRecentEntries(std::ostream& out, const PlaylistStore& store,
                        std::string (*format)(const PlaylistEntry&)) {
  bool first = true;
  forEachRecentEntry(store, [&](const PlaylistEntry& entry) {
    if (!first) out << '\n' << std::flush;
    first = false;
    out << format(entry) << std::flush;
  });
}

std::string formatListLine(const PlaylistEntry& entry) {
  std::string line = entry.time + " ** " + entry.artist + " ** " + entry.title;
  // The whole line is translated at once; case and backslashes stay as stored, whatever
  // convertMode says.
  ansiToOem(line);
  return line;
}

void listEntries(std::ostream& out, const PlaylistStore& store,
                 std::string (*format)(const PlaylistEntry&)) {
  for (const PlaylistEntry& entry : store.entries()) {
    out << format(entry) << '\n' << std::flush;
  }
}
