// The time cell reader and a page's resolution over any text: the first line
// is the run's clock (UTC seconds, decimal), each further line a time cell,
// newest first, resolved in Europe/Berlin. The newest start lies no more
// than the station clock's lead ahead of the clock, every older one no later
// than the one above it, unless its cell names its day outright; the local
// clocks at a start show the cell's seconds.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/play_start.h"
#include "platform/time_zone.h"

namespace {

constexpr std::int64_t kEarliest = -2208988800;     // 1900-01-01
constexpr std::int64_t kLatest = 253402300799;      // 9999-12-31 23:59:59
constexpr std::int64_t kDefaultClock = 1792886400;  // 2026-10-25 00:00 UTC, before the fold

void check(bool condition) {
  if (!condition) std::abort();
}

// The clock named by the first line, within the years the history prints.
std::int64_t clockOf(std::string_view line) {
  std::int64_t value = 0;
  bool any = false;
  for (const char c : line) {
    if (c < '0' || c > '9' || value > kLatest) return kDefaultClock;
    value = value * 10 + (c - '0');
    any = true;
  }
  if (!any || value > kLatest) return kDefaultClock;
  return value;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      return lines;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = linesOf(input);
  const std::int64_t now = clockOf(lines.front());
  const ZoneScope berlin("Europe/Berlin");
  PageStarts page(now);
  std::optional<std::int64_t> above;
  for (std::size_t i = 1; i < lines.size() && i < 64; ++i) {
    const std::optional<std::int64_t> start = page.next(lines[i]);
    if (!start) continue;
    // A cell that names its day resolves within the same hour whatever
    // bounds it.
    const std::optional<std::int64_t> low = resolvePlayStartBelow(lines[i], kEarliest);
    const std::optional<std::int64_t> high = resolvePlayStartBelow(lines[i], kLatest);
    const bool fixedDay = low && high && *high - *low <= 3600 && *low <= *start && *start <= *high;
    if (!above) {
      check(fixedDay || *start <= now + kStationClockLeadSeconds);
      check(fixedDay || *start >= now + kStationClockLeadSeconds - 9 * 86400);
    } else {
      check(fixedDay || *start <= *above);
    }
    const CivilTime shown = zonedTimeAt(*start).civil;
    check(shown.second >= 0 && shown.second <= 60 && shown.year >= 1 && shown.year <= 9999);
    above = start;
  }
  return 0;
}
