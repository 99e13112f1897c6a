// The history's pending record reader over any file bytes: every play it
// gives has a clock and a start within the years the history prints, and
// the runs encoded again decode to the same runs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "history/history_recording.h"

namespace {

constexpr std::int64_t kEarliest = -2208988800;  // 1900-01-01
constexpr std::int64_t kLatest = 253402300799;   // 9999-12-31 23:59:59

void check(bool condition) {
  if (!condition) std::abort();
}

bool sameRuns(const std::vector<std::vector<HistoryPlay>>& a,
              const std::vector<std::vector<HistoryPlay>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t run = 0; run < a.size(); ++run) {
    if (a[run].size() != b[run].size()) return false;
    for (std::size_t play = 0; play < a[run].size(); ++play) {
      if (!(a[run][play] == b[run][play]) || a[run][play].searchText != b[run][play].searchText) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::vector<HistoryPlay>> runs = decodePendingRuns(bytes);
  std::string encoded;
  for (const std::vector<HistoryPlay>& run : runs) {
    check(!run.empty());
    for (const HistoryPlay& play : run) {
      check(play.firstSeen >= kEarliest && play.firstSeen <= kLatest);
      check(!play.start || (*play.start >= kEarliest && *play.start <= kLatest));
      check(play.firstSeen == run.front().firstSeen);
    }
    encoded += encodePendingRun(playsOf(run));
  }
  // Two runs of the same clock, one after the other, read back as one.
  const std::vector<std::vector<HistoryPlay>> again = decodePendingRuns(encoded);
  std::vector<std::vector<HistoryPlay>> joined;
  for (const std::vector<HistoryPlay>& run : runs) {
    if (!joined.empty() && joined.back().front().firstSeen == run.front().firstSeen) {
      joined.back().insert(joined.back().end(), run.begin(), run.end());
    } else {
      joined.push_back(run);
    }
  }
  check(sameRuns(again, joined));
  return 0;
}
