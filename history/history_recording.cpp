#include "history/history_recording.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "history/history_marker.h"
#include "platform/file_place.h"
#include "platform/file_replace.h"
#include "store/playlist_entry.h"

namespace {

constexpr std::size_t kPendingFields = 8;
constexpr char kShowMark = '=';
// The most bytes a pending file of the history may hold to be read at all.
constexpr std::size_t kMaxPendingFileBytes = std::size_t{64} << 20;

std::string joined(const std::string& directory, const char* name) {
  return directory.empty() ? std::string(name) : directory + "/" + name;
}

std::optional<std::int64_t> decimalOf(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t at = text[0] == '-' ? 1 : 0;
  if (at == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  return text[0] == '-' ? -value : value;
}

// Records what is pending and `plays` in one transaction, then removes the
// pending files it took in; a file another run leaves meanwhile waits for
// the next. False, with nothing written, when any of it fails.
bool recordWithPending(const FilePlace& place, const PlaySource& plays) {
  HistoryDatabase database(place.path(), HistoryDatabase::Access::write, kHistoryWait);
  if (!database.begin()) return false;
  const std::vector<SideFile> pendingFiles =
      readSideFiles(place, kPendingSuffix, kMaxPendingFileBytes);
  // The runs that left the database closed, as if they had written it.
  WatchedRuns watched = readWatchedRuns(place);
  std::vector<std::vector<HistoryPlay>> runs = std::move(watched.runs);
  for (const SideFile& file : pendingFiles) {
    for (std::vector<HistoryPlay>& run : decodePendingRuns(file.bytes))
      runs.push_back(std::move(run));
  }
  // The runs in the order they happened, so that each finds its own gap.
  std::stable_sort(runs.begin(), runs.end(),
                   [](const std::vector<HistoryPlay>& a, const std::vector<HistoryPlay>& b) {
                     return a.front().firstSeen < b.front().firstSeen;
                   });
  for (const std::vector<HistoryPlay>& run : runs) {
    if (!database.recordRun(run)) return false;
  }
  if (!database.recordRun(plays) || !database.commit()) return false;
  for (const SideFile& file : pendingFiles) removeSideFile(place, file);
  dropWatchedRuns(place, watched.bytes);
  return true;
}

// What makes two runs' plays the same plays: their starts, cells, songs and
// pages, whatever clock they were seen at.
std::vector<std::string> playKeys(const PlaySource& plays) {
  std::vector<std::string> keys;
  plays([&](const HistoryPlay& play) {
    std::string key;
    appendField(key, play.start ? std::to_string(*play.start) : std::string());
    appendField(key, play.timeCell);
    appendField(key, play.artist);
    appendField(key, play.title);
    appendField(key, std::to_string(static_cast<int>(play.page)));
    keys.push_back(std::move(key));
  });
  return keys;
}

// Whether a pending file of this user holds a run of exactly these plays:
// a process that polls a station while its history cannot be written then
// leaves one file per change of the page, not one per poll.
bool pendingAlready(const FilePlace& place, const PlaySource& plays) {
  const std::vector<std::string> keys = playKeys(plays);
  for (const SideFile& file : readSideFiles(place, kPendingSuffix, kMaxPendingFileBytes)) {
    for (const std::vector<HistoryPlay>& run : decodePendingRuns(file.bytes)) {
      if (playKeys(playsOf(run)) == keys) return true;
    }
  }
  return false;
}

}  // namespace

std::string encodePendingRun(const PlaySource& plays) {
  std::string bytes;
  plays([&](const HistoryPlay& play) {
    appendField(bytes, std::to_string(play.firstSeen));
    appendField(bytes, play.start ? std::to_string(*play.start) : std::string());
    appendField(bytes, play.timeCell);
    appendField(bytes, play.artist);
    appendField(bytes, play.title);
    appendField(bytes, play.show ? kShowMark + *play.show : std::string());
    appendField(bytes, std::to_string(static_cast<int>(play.page)));
    appendField(bytes, play.searchText);
  });
  return bytes;
}

std::vector<std::vector<HistoryPlay>> decodePendingRuns(const std::string& bytes) {
  std::vector<std::vector<HistoryPlay>> runs;
  std::size_t at = 0;
  for (;;) {
    std::array<std::string_view, kPendingFields> fields;
    std::size_t next = at;
    for (std::string_view& field : fields) {
      if (!nextField(bytes, next, field)) return runs;
    }
    at = next;
    const std::optional<std::int64_t> run = decimalOf(fields[0]);
    if (!run) continue;
    HistoryPlay play;
    play.firstSeen = *run;
    play.start = decimalOf(fields[1]);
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

std::string historyDatabasePath(const std::string& directory) {
  return joined(directory, kHistoryFileName);
}

bool historyPending(const std::string& directory) {
  const FilePlace place(historyDatabasePath(directory));
  return place.isOpen() && !readSideFiles(place, kPendingSuffix, kMaxPendingFileBytes).empty();
}

bool recordHistory(const std::string& directory, const PlaySource& plays) {
  bool none = true;
  plays([&](const HistoryPlay&) { none = false; });
  if (none && !historyPending(directory)) return true;
  const FilePlace place(historyDatabasePath(directory));
  if (!place.isOpen()) return false;
  // Plays the database holds already, with nothing pending: only the
  // watched stretch is noted, and the database stays closed.
  if (!none && markerVouchesFor(place, plays) &&
      readSideFiles(place, kPendingSuffix, kMaxPendingFileBytes).empty() &&
      noteWatchedRun(place, plays)) {
    return true;
  }
  if (recordWithPending(place, plays)) {
    // Only now is the connection closed and its commit on disk.
    writeMarker(place, plays);
    return true;
  }
  if (!none && !pendingAlready(place, plays)) {
    writeSideFile(place, kPendingSuffix, encodePendingRun(plays));
  }
  return false;
}
