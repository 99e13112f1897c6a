// The encoders of the UTF-8 forms over any stored bytes: the first input byte
// picks the case conversion, the second the width, the rest is the time,
// artist and title of one song (split at the first two line ends). Every
// output is valid UTF-8 and shows no control character, a cut line fits its
// width, Pango markup has only its five escapes and no tag, and the JSON and
// Waybar objects read as JSON.
#include <cstring>
#include <sstream>

#include "fuzz/page_fuzz_support.h"
#include "fuzz/strict_json.h"
#include "output/json_output.h"
#include "output/output_settings.h"
#include "output/utf8_output.h"
#include "output/waybar_output.h"
#include "store/playlist_store.h"
#include "text/line_width.h"
#include "text/station_text.h"
#include "text/unicode_text.h"

namespace {

// Valid UTF-8 (U+FFFD only where written as its bytes), and without a
// character a shown line must not hold unless `controlsAllowed`; gives the
// columns.
std::uint32_t checkedColumns(const std::string& text, bool controlsAllowed) {
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    const char32_t point = codePointAt(text, at, length);
    check(point != kReplacementCharacter || text.compare(at, 3, "\xEF\xBF\xBD") == 0);
    check(controlsAllowed || !isUnshowableCharacter(point));
  }
  return utf8LineColumns(text);
}

void checkMarkup(const std::string& markup) {
  static const char* const kEscapes[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
  check(markup.find_first_of("<>") == std::string::npos);
  for (std::size_t at = markup.find('&'); at != std::string::npos; at = markup.find('&', at + 1)) {
    bool known = false;
    for (const char* escape : kEscapes)
      known = known || markup.compare(at, std::strlen(escape), escape) == 0;
    check(known);
  }
}

std::string field(std::string& rest) {
  const std::size_t end = rest.find('\n');
  std::string text = rest.substr(0, end);
  rest = end == std::string::npos ? "" : rest.substr(end + 1);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  OutputSettings settings;
  settings.convertMode = data[0] % 3;
  settings.lineWidth = data[1];
  std::string rest = pageOf(data + 2, size - 2);
  const std::string time = field(rest);
  const std::string artist = field(rest);
  const std::string title = rest;

  for (const std::string* text : {&time, &artist, &title}) {
    checkedColumns(utf8Text(*text, ControlCharacters::kept), true);
    checkedColumns(convertTextUtf8(*text, settings.convertMode, ControlCharacters::kept), true);
    checkedColumns(utf8Text(*text, ControlCharacters::replaced), false);
    check(StrictJson::isValid(
        jsonString(convertTextUtf8(*text, settings.convertMode, ControlCharacters::kept))));
  }
  const PlaylistEntry entry{time, artist, title};
  const std::string line = formatEntryUtf8(settings, entry);
  checkedColumns(line, false);
  const std::string cut = fitUtf8Line(line, settings.lineWidth);
  const std::uint32_t columns = checkedColumns(cut, false);
  check(settings.lineWidth == kNoLineWidth || columns <= settings.lineWidth);
  check(cut == line || settings.lineWidth != kNoLineWidth);
  checkMarkup(pangoEscaped(cut));

  PlaylistStore store(kNoStoreDirectory);
  store.add(time, artist, title);
  std::ostringstream json;
  kJsonFormat.report(json, settings, {title, ScrapeOutcome::ok}, store);
  check(StrictJson::isValid(json.str()));
  std::ostringstream waybar;
  kWaybarFormat.report(waybar, settings, {title, ScrapeOutcome::badAnswer}, store);
  check(StrictJson::isValid(waybar.str()));
  return 0;
}
