#include "output/utf8_output.h"

#include "output/console_output.h"
#include "output/output_settings.h"
#include "platform/code_page.h"
#include "text/character_references.h"
#include "text/unicode_text.h"

std::string convertTextUtf8(const std::string& text, ControlCharacters controls) {
  return convertTextUtf8(text, outputSettings.convertMode, controls);
}

std::string formatEntryUtf8(const PlaylistEntry& entry) {
  constexpr ControlCharacters kShown = ControlCharacters::replaced;
  return composeEntry(utf8Text(entry.time, kShown), convertTextUtf8(entry.artist, kShown),
                      convertTextUtf8(entry.title, kShown));
}

std::string formatListLineUtf8(const PlaylistEntry& entry) {
  constexpr ControlCharacters kShown = ControlCharacters::replaced;
  // Grown in place: a million list lines make no temporary joins.
  std::string line = utf8Text(entry.time, kShown);
  line += " ** ";
  line += utf8Text(entry.artist, kShown);
  line += " ** ";
  line += utf8Text(entry.title, kShown);
  return line;
}
