// The writers of the UTF-8 forms over any command line and any stored song:
// the first byte picks notitle, the second the width, the third showitems and
// the case conversion; the rest, split at line ends, is the pattern, the
// title, then the time, artist and title of each song. Every output is valid
// UTF-8; utf8 prints one line per song within the width and nothing that
// breaks or reorders a line; the JSON and Waybar objects parse, each on one
// line, Waybar's texts within the width; the CSV parses with three fields in
// every record and a record per song.
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/output_checks.h"
#include "fuzz/page_fuzz_support.h"
#include "fuzz/strict_json.h"
#include "output/form_parts.h"
#include "output/output_forms.h"
#include "output/output_settings.h"
#include "store/playlist_store.h"
#include "text/line_width.h"

namespace {

using output_checks::holdsUnshowable;
using output_checks::isValidUtf8;
using output_checks::splitLines;

constexpr std::size_t kMostSongs = 6;

std::string printed(OutputForm form, bool list, const OutputSettings& settings,
                    const ScrapeReport& report, const PlaylistStore& store) {
  std::ostringstream out;
  if (list) {
    outputFormat(form).list(out, settings, store);
  } else {
    outputFormat(form).report(out, settings, report, store);
  }
  return out.str();
}

// A shown line: valid, within the width, and (unless the pattern itself
// holds such a character) nothing that breaks, reorders or boxes it.
void checkShownLine(const std::string& line, const OutputSettings& settings, bool plainPattern) {
  check(isValidUtf8(line));
  check(!plainPattern || !holdsUnshowable(line));
  check(settings.lineWidth == kNoLineWidth || utf8LineColumns(line) <= settings.lineWidth);
}

// One JSON object or array on one line, ending with its line end.
void checkJsonLine(const std::string& json) {
  check(StrictJson::isValid(json));
  check(!json.empty() && json.find('\n') == json.size() - 1);
  check(json.find("\xE2\x80\xA8") == std::string::npos);
  check(json.find("\xE2\x80\xA9") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  OutputSettings settings;
  settings.showTitle = (data[0] & 1) == 0;
  settings.lineWidth = data[1] % 64;
  settings.itemCount = data[2] % 8;
  settings.convertMode = data[2] / 8 % 3;
  const std::vector<std::string> fields = splitLines(pageOf(data + 3, size - 3));
  settings.linePattern = fields[0];
  const ScrapeReport report{fields.size() > 1 ? fields[1] : "", ScrapeOutcome::ok};
  PlaylistStore store(kNoStoreDirectory);
  for (std::size_t at = 2; at + 2 < fields.size() && store.entries().size() < kMostSongs; at += 3) {
    store.add(fields[at], fields[at + 1], fields[at + 2]);
  }
  const std::size_t stored = store.entries().size();
  const std::size_t shown = std::min<std::size_t>(stored, settings.itemCount);
  // The pattern's own characters are the user's: a line end or a control in it
  // is printed as given.
  const std::string pattern = utf8Pattern(settings.linePattern);
  const bool plainPattern = !holdsUnshowable(pattern);

  const std::string utf8 = printed(OutputForm::utf8, false, settings, report, store);
  const std::vector<std::string> lines = splitLines(utf8);
  if (plainPattern)
    check(lines.size() == (settings.showTitle ? 1 : 0) + std::max<std::size_t>(shown, 1));
  for (const std::string& line : lines) checkShownLine(line, settings, plainPattern);
  const std::string utf8List = printed(OutputForm::utf8, true, settings, report, store);
  check(splitLines(utf8List).size() == stored + 1);
  for (const std::string& line : splitLines(utf8List)) checkShownLine(line, settings, true);

  for (const bool list : {false, true}) {
    const std::string waybar = printed(OutputForm::waybar, list, settings, report, store);
    checkJsonLine(waybar);
    const auto strings = output_checks::jsonStrings(waybar);
    check(strings.has_value() && strings->size() == 8);
    for (const std::size_t shownText : {std::size_t{1}, std::size_t{3}}) {
      const auto text = output_checks::pangoText((*strings)[shownText]);
      check(text.has_value());
      for (const std::string& line : splitLines(*text)) {
        checkShownLine(line, settings, list || plainPattern);
      }
    }

    checkJsonLine(printed(OutputForm::json, list, settings, report, store));

    const auto records =
        output_checks::csvRecords(printed(OutputForm::csv, list, settings, report, store));
    check(records.has_value() && records->size() == (list ? stored : shown) + 1);
    for (const std::vector<std::string>& record : *records) {
      check(record.size() == 3);
      for (const std::string& field : record) check(isValidUtf8(field) && !holdsUnshowable(field));
    }
  }
  return 0;
}
