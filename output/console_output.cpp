#include "output/console_output.h"

#include "output/output_settings.h"
#include "platform/code_page.h"

std::string convertText(const std::string& text) {
  std::string result = convertCase(text);
  ansiToOem(result);
  return result;
}

std::string convertCase(const std::string& text) {
  return convertCase(text, outputSettings.convertMode);
}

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
  if (artist.empty()) return title;
  if (title.empty()) return artist;
  return expandPattern(time, artist, title);
}

std::string formatEntry(const PlaylistEntry& entry) {
  const std::string title = convertText(entry.title);
  const std::string artist = convertText(entry.artist);
  return composeEntry(entry.time, artist, title);
}

void forEachRecentEntry(const PlaylistStore& store,
                        const std::function<void(const PlaylistEntry&)>& visit) {
  const StoredEntries entries = store.entries();
  std::uint32_t visited = 0;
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
  ansiToOem(line);
  return line;
}

void listEntries(std::ostream& out, const PlaylistStore& store,
                 std::string (*format)(const PlaylistEntry&)) {
  for (const PlaylistEntry& entry : store.entries()) {
    out << format(entry) << '\n' << std::flush;
  }
}
