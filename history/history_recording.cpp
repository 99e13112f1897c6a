#include "history/history_recording.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <string_view>

#include "history/history_marker.h"
#include "platform/file_place.h"
#include "platform/file_replace.h"
#include "store/field_coding.h"
#include "store/playlist_entry.h"

namespace {

constexpr std::size_t kPendingFields = 8;
constexpr char kShowMark = '=';
// The instants the history can print: 1900-01-01 00:00:00 to 9999-12-31
// 23:59:59 UTC.
constexpr std::int64_t kEarliestInstant = -2208988800;
constexpr std::int64_t kLatestInstant = 253402300799;
constexpr std::int64_t kDecimalBase = 10;

using Run = std::vector<HistoryPlay>;
// The most bytes a pending file of the history may hold to be read at all.
constexpr std::size_t kMaxPendingFileBytes = std::size_t{64} << 20;

std::string joined(const std::string& directory, const char* name) {
  return directory.empty() ? std::string(name) : directory + "/" + name;
}

// A decimal number, "-" allowed first, that an int64 can hold; nothing for
// anything else.
std::optional<std::int64_t> decimalOf(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  if (text.size() == first) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t at = first; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    const int digit = text[at] - '0';
    // Built on the negative side, whose range is the larger one.
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / kDecimalBase) {
      return std::nullopt;
    }
    value = value * kDecimalBase - digit;
  }
  if (negative) return value;
  if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
  return -value;
}

std::optional<std::int64_t> instantOf(std::string_view text) {
  const std::optional<std::int64_t> value = decimalOf(text);
  if (!value || *value < kEarliestInstant || *value > kLatestInstant) return std::nullopt;
  return value;
}

// What makes two plays the same play in the database: the start, or the
// time cell without one, and the song.
std::string playKey(const HistoryPlay& play) {
  std::string key;
  appendField(key, play.start ? std::to_string(*play.start) : "=" + play.timeCell);
  appendField(key, play.artist);
  appendField(key, play.title);
  return key;
}

std::size_t playCount(const std::vector<Run>& runs) {
  std::size_t count = 0;
  for (const Run& run : runs) count += run.size();
  return count;
}

std::string encodedRuns(const std::vector<Run>& runs) {
  std::string bytes;
  for (const Run& run : runs) bytes += encodePendingRun(playsOf(run));
  return bytes;
}

// Whether a side file read now is one this run may remove once its plays
// are recorded: one it took in, or the one it wrote.
bool takenIn(const SideFile& file, const std::vector<SideFile>& read, const std::string& written) {
  for (const SideFile& earlier : read) {
    if (sameFile(earlier.identity, file.identity)) return true;
  }
  return !written.empty() && file.bytes == written;
}

// Replaces the pending file of `bytes` by a copy flushed to the disk; where
// none can be written, the file stays as it is.
void keepOnDisk(const FilePlace& place, const std::string& bytes) {
  const std::vector<SideFile> unflushed =
      readSideFiles(place, kPendingSuffix, kMaxPendingFileBytes);
  if (!writeSideFile(place, kPendingSuffix, bytes)) return;
  for (const SideFile& file : unflushed) {
    if (file.bytes == bytes) {
      removeSideFile(place, file);
      return;
    }
  }
}

}  // namespace

void appendPlayFields(std::string& bytes, const HistoryPlay& play) {
  appendField(bytes, play.start ? std::to_string(*play.start) : std::string());
  appendField(bytes, play.timeCell);
  appendField(bytes, play.artist);
  appendField(bytes, play.title);
  appendField(bytes, play.show ? kShowMark + *play.show : std::string());
  appendField(bytes, std::to_string(static_cast<int>(play.page)));
  appendField(bytes, play.searchText);
}

std::string encodePendingRun(const PlaySource& plays) {
  std::string bytes;
  plays([&](const HistoryPlay& play) {
    appendField(bytes, std::to_string(play.firstSeen));
    appendPlayFields(bytes, play);
  });
  return bytes;
}

std::vector<Run> decodePendingRuns(const std::string& bytes) {
  std::vector<Run> runs;
  std::size_t at = 0;
  for (;;) {
    std::array<std::string_view, kPendingFields> fields;
    std::size_t next = at;
    for (std::string_view& field : fields) {
      if (!nextField(bytes, next, field)) return runs;
    }
    at = next;
    const std::optional<std::int64_t> run = instantOf(fields[0]);
    const std::optional<std::int64_t> start = instantOf(fields[1]);
    if (!run || (!start && !fields[1].empty())) continue;
    if (!fields[5].empty() && fields[5][0] != kShowMark) continue;
    if (fields[6] != "1" && fields[6] != "2") continue;
    HistoryPlay play;
    play.firstSeen = *run;
    play.start = start;
    play.timeCell = std::string(fields[2]);
    play.artist = std::string(fields[3]);
    play.title = std::string(fields[4]);
    if (!fields[5].empty()) play.show = std::string(fields[5].substr(1));
    play.page = fields[6] == "2" ? HistoryPage::liveMix : HistoryPage::playlist;
    play.searchText = std::string(fields[7]);
    if (runs.empty() || runs.back().front().firstSeen != play.firstSeen) runs.emplace_back();
    runs.back().push_back(std::move(play));
  }
}

std::vector<Run> mergedPendingRuns(std::vector<Run> runs, std::size_t cap, std::size_t& dropped) {
  dropped = 0;
  // The runs in the order they happened, so that each finds its own gap.
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
    return a.front().firstSeen < b.front().firstSeen;
  });
  std::set<std::string> seen;
  std::vector<Run> merged;
  for (Run& run : runs) {
    // The oldest dated play marks where the run's watch began: it stays,
    // so that the run's stretch is the same.
    const HistoryPlay* oldest = nullptr;
    for (const HistoryPlay& play : run) {
      if (play.start && (!oldest || *play.start < *oldest->start)) oldest = &play;
    }
    Run kept;
    bool anyNew = false;
    for (HistoryPlay& play : run) {
      const bool isNew = seen.insert(playKey(play)).second;
      anyNew = anyNew || isNew;
      if (isNew || &play == oldest) kept.push_back(std::move(play));
    }
    if (kept.empty()) continue;
    // A run that saw nothing new, from where the run before it saw nothing
    // new either, watched from the same song to a later clock: it replaces
    // that run.
    if (!anyNew && !merged.empty() && merged.back().size() == 1 && kept.size() == 1 &&
        playKey(merged.back().front()) == playKey(kept.front())) {
      merged.back() = std::move(kept);
      continue;
    }
    merged.push_back(std::move(kept));
  }
  std::size_t total = playCount(merged);
  std::size_t first = 0;
  while (total > cap && first < merged.size()) {
    Run& run = merged[first];
    const std::size_t drop = std::min(run.size(), total - cap);
    run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(drop));
    total -= drop;
    dropped += drop;
    if (run.empty()) ++first;
  }
  merged.erase(merged.begin(), merged.begin() + static_cast<std::ptrdiff_t>(first));
  return merged;
}

std::string historyDatabasePath(const std::string& directory) {
  return joined(directory, kHistoryFileName);
}

bool historyPending(const std::string& directory) {
  const FilePlace place(historyDatabasePath(directory));
  return place.isOpen() && !readSideFiles(place, kPendingSuffix, kMaxPendingFileBytes).empty();
}

HistoryOutcome recordHistory(const std::string& directory, const PlaySource& plays) {
  std::size_t count = 0;
  plays([&](const HistoryPlay&) { ++count; });
  const FilePlace place(historyDatabasePath(directory));
  const std::vector<SideFile> pendingFiles =
      place.isOpen() ? readSideFiles(place, kPendingSuffix, kMaxPendingFileBytes)
                     : std::vector<SideFile>();
  if (count == 0 && pendingFiles.empty()) return {};
  if (!place.isOpen()) return {HistoryOutcome::Kind::lost, HistoryFault::unreadable, count, 0};
  // Plays the database holds already, with nothing pending: only the
  // watched stretch is noted, and the database stays closed.
  if (count > 0 && pendingFiles.empty() && markerVouchesFor(place, plays) &&
      noteWatchedRun(place, plays)) {
    return {};
  }

  // The runs that left the database closed, as if they had written it.
  WatchedRuns watched = readWatchedRuns(place);
  std::vector<Run> runs = std::move(watched.runs);
  for (const SideFile& file : pendingFiles) {
    for (Run& run : decodePendingRuns(file.bytes)) runs.push_back(std::move(run));
  }
  const bool alone = runs.empty() && count <= kMaxPendingPlays;
  std::size_t dropped = 0;
  std::string written;
  if (count > 0) {
    if (alone) {
      written = encodePendingRun(plays);
    } else {
      Run current;
      plays([&](const HistoryPlay& play) { current.push_back(play); });
      runs.push_back(std::move(current));
      runs = mergedPendingRuns(std::move(runs), std::numeric_limits<std::size_t>::max(), dropped);
      std::size_t droppedFromFile = 0;
      written = encodedRuns(mergedPendingRuns(runs, kMaxPendingPlays, droppedFromFile));
      dropped = droppedFromFile;
    }
  } else {
    runs = mergedPendingRuns(std::move(runs), std::numeric_limits<std::size_t>::max(), dropped);
  }
  // The plays are safe in the new file before the database is touched; the
  // files it took in then go. It is flushed to the disk only if the
  // database fails: most runs remove it at once.
  const bool kept =
      count > 0 && writeSideFile(place, kPendingSuffix, written, SideFileFlush::unflushed);
  if (kept) {
    for (const SideFile& file : pendingFiles) removeSideFile(place, file);
  }

  bool recorded = false;
  HistoryFault fault = HistoryFault::none;
  {
    HistoryDatabase database(place.path(), HistoryDatabase::Access::write, kHistoryWait);
    recorded = database.begin();
    for (const Run& run : runs) recorded = recorded && database.recordRun(run);
    if (alone && count > 0) recorded = recorded && database.recordRun(plays);
    recorded = recorded && database.commit();
    fault = database.fault();
  }
  if (recorded) {
    for (const SideFile& file : readSideFiles(place, kPendingSuffix, kMaxPendingFileBytes)) {
      if (takenIn(file, pendingFiles, kept ? written : std::string())) removeSideFile(place, file);
    }
    dropWatchedRuns(place, watched.bytes);
    // Only now is the connection closed and its commit on disk.
    writeMarker(place, plays);
    return {};
  }
  if (kept) keepOnDisk(place, written);
  if (kept) {
    return {HistoryOutcome::Kind::waiting, fault, alone ? count : playCount(runs) - dropped,
            dropped};
  }
  if (count == 0) return {HistoryOutcome::Kind::waiting, fault, playCount(runs), 0};
  return {HistoryOutcome::Kind::lost, fault, count, 0};
}
