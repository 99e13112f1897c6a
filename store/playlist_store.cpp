#include "store/playlist_store.h"

#include <string_view>
#include <unordered_set>

#include "platform/file_lock.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"

bool checkDuplicates = true;

namespace {

// Room for the songs of a run, so that adding a few to a large store does not
// copy it.
constexpr std::size_t kAddedRecordsRoom = 64;
// A growing record list or list of starts holds at most twice its bytes, and
// while it moves to a larger block the old one beside it.
constexpr std::size_t kGrowthCopies = 3;
constexpr std::size_t kRecordLengthsBytes = 3 * 4;

// The start of every whole record in `records`, and the end of the last one.
std::vector<std::uint64_t> recordStarts(std::string_view records, std::size_t& wholeEnd) {
  // Counted first, so that the list of starts is allocated once at its size.
  std::size_t count = 0;
  std::size_t at = 0;
  for (std::size_t end = 0; wholeRecordAt(records, at, end); at = end) ++count;
  std::vector<std::uint64_t> starts;
  starts.reserve(count + kAddedRecordsRoom);
  at = 0;
  for (std::size_t end = 0; wholeRecordAt(records, at, end); at = end) starts.push_back(at);
  wholeEnd = at;
  return starts;
}

std::string_view recordBytes(std::string_view records, const std::vector<std::uint64_t>& starts,
                             std::size_t index, std::size_t wholeEnd) {
  const std::size_t start = static_cast<std::size_t>(starts[index]);
  const std::size_t end =
      index + 1 < starts.size() ? static_cast<std::size_t>(starts[index + 1]) : wholeEnd;
  return records.substr(start, end - start);
}

template <typename Entries>
bool sameEntries(const StoredEntries& a, const Entries& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

}  // namespace

std::size_t storedSongBytes(std::size_t timeLength, std::size_t artistLength,
                            std::size_t titleLength) {
  return kGrowthCopies *
         (kRecordLengthsBytes + timeLength + artistLength + titleLength + sizeof(std::uint64_t));
}

bool operator==(const StoredEntries& a, const std::vector<PlaylistEntry>& b) {
  return sameEntries(a, b);
}

bool operator==(const StoredEntries& a, const StoredEntries& b) { return sameEntries(a, b); }

PlaylistStore::PlaylistStore(const boost::filesystem::path& directory)
    : filePath_((directory / kStoreFileName).generic_string()) {
  FileRead read = readWholeFile(filePath_);
  loadedWhole_ = read.outcome != FileReadOutcome::failed;
  records_ = std::move(read.bytes);
  std::size_t wholeEnd = 0;
  starts_ = recordStarts(records_, wholeEnd);
  // A record cut by the end of the file is dropped, here and in the next save.
  records_.resize(wholeEnd);
  loadedCount_ = starts_.size();
}

PlaylistStore::~PlaylistStore() {
  // Saving must not throw out of a destructor; a failed save is silent.
  try {
    save();
  } catch (...) {
  }
}

bool PlaylistStore::add(const std::string& time, const std::string& artist,
                        const std::string& title) {
  if (checkDuplicates) {
    for (const std::uint64_t start : starts_) {
      if (timeAt(records_, static_cast<std::size_t>(start)) == time) return false;
    }
  }
  starts_.push_back(records_.size());
  try {
    appendRecord(records_, time, artist, title);
  } catch (...) {
    // Out of memory: the store stays as it was, without half a record.
    records_.resize(static_cast<std::size_t>(starts_.back()));
    starts_.pop_back();
    throw;
  }
  checkDuplicates = false;
  changed_ = true;
  return true;
}

void PlaylistStore::save() const {
  if (!changed_ || !loadedWhole_) return;
  // Without the lock (another run holds it too long, or it cannot be taken
  // here) the save goes ahead as a single run's would.
  const FileLock lock(filePath_, kSaveLockWait);
  if (!lock.held()) {
    replaceFile(filePath_, newestRecords());
    return;
  }
  const FileRead current = readWholeFile(filePath_);
  if (current.outcome == FileReadOutcome::failed) return;
  replaceFile(filePath_, contentsOver(current.bytes));
}

std::string PlaylistStore::newestRecords() const {
  const std::size_t first =
      starts_.size() > kMaxSavedEntries ? starts_.size() - kMaxSavedEntries : 0;
  return records_.substr(static_cast<std::size_t>(starts_[first]));
}

std::string PlaylistStore::contentsOver(const std::string& current) const {
  const std::size_t loadedEnd = loadedCount_ < starts_.size()
                                    ? static_cast<std::size_t>(starts_[loadedCount_])
                                    : records_.size();
  const std::string_view all(records_);

  // Still what this run loaded, whole records and all: the single run's save.
  std::size_t nextEnd = 0;
  if (current.size() >= loadedEnd && all.compare(0, loadedEnd, current, 0, loadedEnd) == 0 &&
      !wholeRecordAt(current, loadedEnd, nextEnd)) {
    return newestRecords();
  }
  std::size_t currentEnd = 0;
  const std::vector<std::uint64_t> currentStarts = recordStarts(current, currentEnd);

  // Another run saved meanwhile: its records, then this run's songs that it
  // does not hold yet. A record's bytes are its three strings.
  std::unordered_set<std::string_view> held;
  std::vector<std::string_view> merged;
  merged.reserve(currentStarts.size() + starts_.size() - loadedCount_);
  for (std::size_t i = 0; i < currentStarts.size(); ++i) {
    merged.push_back(recordBytes(current, currentStarts, i, currentEnd));
    held.insert(merged.back());
  }
  for (std::size_t i = loadedCount_; i < starts_.size(); ++i) {
    const std::string_view record = recordBytes(all, starts_, i, records_.size());
    if (held.count(record) == 0) merged.push_back(record);
  }
  const std::size_t first = merged.size() > kMaxSavedEntries ? merged.size() - kMaxSavedEntries : 0;
  std::size_t size = 0;
  for (std::size_t i = first; i < merged.size(); ++i) size += merged[i].size();
  std::string contents;
  contents.reserve(size);
  for (std::size_t i = first; i < merged.size(); ++i) contents += merged[i];
  return contents;
}
