// The WHEN of `since` and `until` over any text, read at clocks around the
// autumn fold in Europe/Berlin and at the ends of the years the history
// prints: a WHEN read names a stretch whose first second is no later than
// its last, and at most a day of 25 hours long.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "history/history_when.h"
#include "platform/time_zone.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::int64_t kClocks[] = {
    1792886400,    // 2026-10-25 00:00 UTC, before the fold
    1792894200,    // 02:10 CET, inside the second pass
    1774746000,    // 2026-03-29 01:00 UTC, the spring change
    -2208988800,   // 1900-01-01
    253402214400,  // 9999-12-31 00:00 UTC, the last day whose next day converts
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<HistoryWhen> when = parseHistoryWhen(text);
  if (!when) return 0;
  const ZoneScope berlin("Europe/Berlin");
  for (const std::int64_t now : kClocks) {
    const std::int64_t first = firstSecondOf(*when, now);
    const std::int64_t last = lastSecondOf(*when, now);
    check(first <= last);
    check(last - first < 25 * 3600);
  }
  return 0;
}
