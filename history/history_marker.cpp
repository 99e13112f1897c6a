#include "history/history_marker.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "history/history_recording.h"
#include "platform/file_stamp.h"
#include "platform/side_file.h"
#include "store/field_coding.h"

namespace {

// The head line: this, the plays' length and the hash of everything after
// the line, which tells a marker read while it was rewritten.
constexpr std::string_view kMarkerHead = "vantiro history marker 2 ";
// The head of earlier versions, without the hash: they emptied the marker
// before writing it, so that a marker read meanwhile came out short. Still
// read, so that the watched lines it names are kept across an upgrade.
constexpr std::string_view kUnhashedMarkerHead = "vantiro history marker 1 ";
static_assert(kUnhashedMarkerHead.size() == kMarkerHead.size(), "heads of one length");
constexpr std::size_t kMostMarkerBytes = std::size_t{1} << 20;
// A watched line: up to 20 digits of the clock, a blank, 16 hex digits, LF.
constexpr std::size_t kMostWatchedLineBytes = 40;
// The most that is read in, far more than a run appends to (kMostWatchedBytes):
// lines that other runs add meanwhile still fit.
constexpr std::size_t kMostWatchedBytesRead = std::size_t{1} << 20;
constexpr std::size_t kPlayFields = 7;
constexpr mode_t kSideFileMode = 0600;

std::string sideName(const FilePlace& place, const char* suffix) { return place.name() + suffix; }

// A stamp as the marker writes it; `changed` 0 where the change time does
// not count.
std::string stampLine(const FileStamp& stamp, std::int64_t changed) {
  if (!stamp.exists) return "-\n";
  return std::to_string(stamp.device) + ' ' + std::to_string(stamp.inode) + ' ' +
         std::to_string(stamp.size) + ' ' + std::to_string(stamp.modifiedNs) + ' ' +
         std::to_string(changed) + '\n';
}

// The stamp lines of the database and of its WAL as they are now. An empty
// WAL holds nothing, as a missing one: a reader that closes last may remove
// it. SQLite gives the WAL its database's owner again whenever it opens it,
// a reader too, which changes the WAL's change time but none of its bytes:
// there only the modification time counts.
std::string stampsNow(const FilePlace& place) {
  const FileStamp database = fileStampAt(place.directory(), place.name());
  FileStamp wal = fileStampAt(place.directory(), place.name() + "-wal");
  if (wal.size == 0) wal = FileStamp();
  return stampLine(database, database.changedNs) + stampLine(wal, 0);
}

// The plays' bytes as the marker holds them: everything of each play but the
// clock that saw it.
std::string playsText(const PlaySource& plays) {
  std::string bytes;
  plays([&](const HistoryPlay& play) { appendPlayFields(bytes, play); });
  return bytes;
}

// FNV-1a: a watched line names the plays it saw without repeating them.
std::uint64_t hashOf(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hexOf(std::uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016" PRIx64, value);
  return digits;
}

// A decimal number that fits in 63 bits, alone; none otherwise.
std::optional<std::int64_t> numberOf(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

struct Marker {
  std::string stamps;  // the two stamp lines
  std::string plays;   // the plays' bytes
};

// The marker of this user, whole; none when it is missing, another's, cut or
// not one at all.
std::optional<Marker> readMarker(const FilePlace& place) {
  const FileRead read =
      readSideFileAt(place.directory(), sideName(place, kMarkerSuffix), kMostMarkerBytes);
  if (read.outcome != FileReadOutcome::whole) return std::nullopt;
  std::string_view bytes = read.bytes;
  const bool hashed = bytes.substr(0, kMarkerHead.size()) == kMarkerHead;
  if (!hashed && bytes.substr(0, kUnhashedMarkerHead.size()) != kUnhashedMarkerHead) {
    return std::nullopt;
  }
  bytes.remove_prefix(kMarkerHead.size());
  const std::size_t headEnd = bytes.find('\n');
  if (headEnd == std::string_view::npos) return std::nullopt;
  const std::string_view head = bytes.substr(0, headEnd);
  const std::size_t blank = hashed ? head.find(' ') : head.size();
  if (blank == std::string_view::npos) return std::nullopt;
  const std::optional<std::int64_t> length = numberOf(head.substr(0, blank));
  bytes.remove_prefix(headEnd + 1);
  if (hashed && head.substr(blank + 1) != hexOf(hashOf(bytes))) return std::nullopt;
  const std::size_t firstStamp = bytes.find('\n');
  if (!length || *length < 0 || firstStamp == std::string_view::npos) return std::nullopt;
  const std::size_t secondStamp = bytes.find('\n', firstStamp + 1);
  if (secondStamp == std::string_view::npos ||
      bytes.size() - (secondStamp + 1) != static_cast<std::size_t>(*length)) {
    return std::nullopt;
  }
  return Marker{std::string(bytes.substr(0, secondStamp + 1)),
                std::string(bytes.substr(secondStamp + 1))};
}

// The plays of the marker's bytes, each seen at `clock`; none when the bytes
// are not whole plays.
std::optional<std::vector<HistoryPlay>> decodePlays(const std::string& bytes, std::int64_t clock) {
  std::vector<HistoryPlay> plays;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::string_view fields[kPlayFields];
    for (std::string_view& field : fields) {
      if (!nextField(bytes, at, field)) return std::nullopt;
    }
    HistoryPlay play;
    if (!fields[0].empty()) {
      play.start = numberOf(fields[0]);
      if (!play.start) return std::nullopt;
    }
    play.timeCell = std::string(fields[1]);
    play.artist = std::string(fields[2]);
    play.title = std::string(fields[3]);
    if (!fields[4].empty()) play.show = std::string(fields[4].substr(1));
    if (fields[5] != "1" && fields[5] != "2") return std::nullopt;
    play.page = fields[5] == "2" ? HistoryPage::liveMix : HistoryPage::playlist;
    play.searchText = std::string(fields[6]);
    play.firstSeen = clock;
    plays.push_back(std::move(play));
  }
  return plays;
}

std::optional<std::int64_t> clockOf(const PlaySource& plays) {
  std::optional<std::int64_t> clock;
  plays([&](const HistoryPlay& play) {
    if (!clock) clock = play.firstSeen;
  });
  return clock;
}

SideFileRule watchedRule() {
  SideFileRule rule;
  rule.maxBytes = kMostWatchedBytesRead;
  return rule;
}

}  // namespace

bool markerVouchesFor(const FilePlace& place, const PlaySource& plays) {
  const std::optional<Marker> marker = readMarker(place);
  return marker && !marker->plays.empty() && marker->stamps == stampsNow(place) &&
         marker->plays == playsText(plays);
}

bool noteWatchedRun(const FilePlace& place, const PlaySource& plays) {
  const std::optional<std::int64_t> clock = clockOf(plays);
  if (!clock) return false;
  const SideFileOpen watched =
      openSideFile(place.directory(), sideName(place, kWatchedSuffix), watchedRule(),
                   SideFileAccess::readWrite, kSideFileMode);
  // A long file is folded in by opening the database instead.
  if (watched.state != SideFileState::opened ||
      watched.size + kMostWatchedLineBytes > kMostWatchedBytes) {
    return false;
  }
  return appendToSideFile(watched,
                          std::to_string(*clock) + ' ' + hexOf(hashOf(playsText(plays))) + '\n');
}

WatchedRuns readWatchedRuns(const FilePlace& place) {
  WatchedRuns result;
  const FileRead read =
      readSideFileAt(place.directory(), sideName(place, kWatchedSuffix), kMostWatchedBytesRead);
  if (read.outcome != FileReadOutcome::whole || read.bytes.empty()) return result;
  result.bytes = read.bytes.size();
  const std::optional<Marker> marker = readMarker(place);
  // Lines for other plays than the marker's cannot be told; they are dropped.
  if (!marker) return result;
  const std::string hash = hexOf(hashOf(marker->plays));
  std::string_view lines = read.bytes;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    // A line cut short (the disk filled as it was written) is no line.
    if (end == std::string_view::npos) break;
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end + 1);
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || line.substr(blank + 1) != hash) continue;
    const std::optional<std::int64_t> clock = numberOf(line.substr(0, blank));
    if (!clock) continue;
    std::optional<std::vector<HistoryPlay>> run = decodePlays(marker->plays, *clock);
    if (run && !run->empty()) result.runs.push_back(std::move(*run));
  }
  return result;
}

void dropWatchedRuns(const FilePlace& place, std::size_t bytes) {
  if (bytes == 0) return;
  const SideFileOpen watched = openSideFile(place.directory(), sideName(place, kWatchedSuffix),
                                            watchedRule(), SideFileAccess::readWrite);
  if (watched.state != SideFileState::opened) return;
  const FileRead read = readOpenedSideFile(watched, kMostWatchedBytesRead);
  const std::string rest = read.outcome == FileReadOutcome::whole && read.bytes.size() > bytes
                               ? read.bytes.substr(bytes)
                               : std::string();
  rewriteSideFile(watched, rest);
}

void writeMarker(const FilePlace& place, const PlaySource& plays) {
  const std::string text = playsText(plays);
  const SideFileOpen marker =
      openSideFile(place.directory(), sideName(place, kMarkerSuffix),
                   SideFileRule{kMostMarkerBytes}, SideFileAccess::readWrite, kSideFileMode);
  if (marker.state != SideFileState::opened) return;
  // The stamps are taken last, once the connection has closed; a commit of
  // another run meanwhile only adds to what the stamps then vouch for.
  const std::string body = stampsNow(place) + text;
  rewriteSideFile(marker, std::string(kMarkerHead) + std::to_string(text.size()) + ' ' +
                              hexOf(hashOf(body)) + '\n' + body);
}
