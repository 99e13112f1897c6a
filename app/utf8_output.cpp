#include "app/utf8_output.h"

#include "app/character_references.h"
#include "app/entry_output.h"
#include "app/output_settings.h"
#include "platform/code_page.h"

std::string utf8Text(const std::string& text) {
  return ansiToUtf8(decodeCharacterReferences(text));
}

std::string convertTextUtf8(const std::string& text) {
  // Decoded first, so that "&amp;" is not upper-cased into "&AMP;" before it is read.
  return ansiToUtf8(convertCase(decodeCharacterReferences(text)));
}

std::string formatEntryUtf8(const PlaylistEntry& entry) {
  return composeEntry(utf8Text(entry.time), convertTextUtf8(entry.artist),
                      convertTextUtf8(entry.title));
}

std::string formatListLineUtf8(const PlaylistEntry& entry) {
  return utf8Text(entry.time) + " ** " + utf8Text(entry.artist) + " ** " + utf8Text(entry.title);
}

void printReportUtf8(std::ostream& out, const std::string& title, const PlaylistStore& store) {
  if (outputSettings.showTitle) out << utf8Text(title) << '\n' << std::flush;
  printRecentEntries(out, store, formatEntryUtf8);
}

void listEntriesUtf8(std::ostream& out, const PlaylistStore& store) {
  listEntries(out, store, formatListLineUtf8);
}
