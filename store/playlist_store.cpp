#include "store/playlist_store.h"

#include <new>
#include <string_view>
#include <unordered_set>

#include "platform/file_lock.h"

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

PlaylistStore::PlaylistStore(const boost::filesystem::path& directory, bool createDirectory)
    : filePath_((directory / kStoreFileName).generic_string()),
      place_(filePath_),
      createDirectory_(createDirectory) {
  FileRead read = place_.isOpen() ? readFileAt(place_.directory(), place_.name()) : FileRead();
  loadedWhole_ = read.outcome != FileReadOutcome::failed;
  loaded_ = read.identity;
  records_ = std::move(read.bytes);
  std::size_t wholeEnd = 0;
  starts_ = recordStarts(records_, wholeEnd);
  // A record cut by the end of the file is dropped, here and in the next save.
  records_.resize(wholeEnd);
  loadedCount_ = starts_.size();
}

PlaylistStore::~PlaylistStore() {
  // Saving must not throw out of a destructor; save() reports nothing by throwing.
  save();
}

bool PlaylistStore::add(const std::string& time, const std::string& artist,
                        const std::string& title) {
  if (checkingDuplicates_) {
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
  checkingDuplicates_ = false;
  changed_ = true;
  return true;
}

SaveOutcome PlaylistStore::save(bool takeInPending) {
  if (saveDone_) return saveOutcome_;
  saveDone_ = true;
  if (!changed_) {
    // Nothing of this run can be lost here, so how it ends is not told.
    if (takeInPending && loadedWhole_ &&
        !readSideFiles(place_, kPendingSuffix, kMaxPendingBytes).empty()) {
      try {
        saveUnderLock();
      } catch (...) {
      }
    }
    return saveOutcome_ = SaveOutcome::unchanged;
  }
  // A file that could not be read whole is never written over.
  if (!loadedWhole_) return saveOutcome_ = SaveOutcome::failed;
  try {
    saveOutcome_ = saveUnderLock();
  } catch (const std::bad_alloc&) {
    saveOutcome_ = SaveOutcome::outOfMemory;
  } catch (...) {
    saveOutcome_ = SaveOutcome::failed;
  }
  return saveOutcome_;
}

SaveOutcome PlaylistStore::saveUnderLock() {
  if (!place_.open(createDirectory_)) return SaveOutcome::failed;
  const FileLock lock(place_, kSaveLockWait);
  if (!lock.held()) return leavePending();
  // Read again right before the replace, so that no run saves an older view
  // over what others saved meanwhile.
  const FileRead current = readFileAt(place_.directory(), place_.name());
  if (current.outcome == FileReadOutcome::failed) return leavePending();
  // Another file in the store's place is merged with only when it is this
  // user's own regular file; a symlink or another user's file is left alone.
  if (current.identity.exists && !sameFile(current.identity, loaded_) &&
      !current.identity.ownedByThisProcess) {
    return leavePending();
  }
  const std::vector<SideFile> pendingFiles =
      readSideFiles(place_, kPendingSuffix, kMaxPendingBytes);
  std::vector<std::string_view> pending;
  for (const SideFile& file : pendingFiles) pending.push_back(file.bytes);

  switch (replaceFileAt(place_, current.identity, contentsOver(current.bytes, pending))) {
    case ReplaceOutcome::replaced:
      break;
    case ReplaceOutcome::notTheFile:
      return leavePending();
    case ReplaceOutcome::failed:
      return SaveOutcome::failed;
  }
  for (const SideFile& file : pendingFiles) removeSideFile(place_, file);
  removeStaleTemporaries(place_, kLeftoverAge);
  return SaveOutcome::saved;
}

SaveOutcome PlaylistStore::leavePending() const {
  if (addedStart() == records_.size()) return SaveOutcome::unchanged;
  const std::string added = records_.substr(addedStart());
  // Songs that a file of this user already holds are not left again: a
  // process that polls an unchanged page while the store stays locked then
  // leaves one file per change of the page, not one per poll.
  for (const SideFile& file : readSideFiles(place_, kPendingSuffix, kMaxPendingBytes)) {
    if (file.bytes == added) return SaveOutcome::pending;
  }
  if (added.size() > kMaxPendingBytes) return SaveOutcome::failed;
  return writeSideFile(place_, kPendingSuffix, added) ? SaveOutcome::pending : SaveOutcome::failed;
}

std::size_t PlaylistStore::addedStart() const {
  return loadedCount_ < starts_.size() ? static_cast<std::size_t>(starts_[loadedCount_])
                                       : records_.size();
}

std::string PlaylistStore::newestRecords() const {
  const std::size_t first =
      starts_.size() > kMaxSavedEntries ? starts_.size() - kMaxSavedEntries : 0;
  return records_.substr(static_cast<std::size_t>(starts_[first]));
}

FileContents PlaylistStore::contentsOver(const std::string& current,
                                         const std::vector<std::string_view>& pending) const {
  const std::size_t loadedEnd = addedStart();
  const std::string_view all(records_);

  // Still what this run loaded, whole records and all, and nothing pending:
  // the single run's save.
  std::size_t nextEnd = 0;
  if (pending.empty() && current.size() >= loadedEnd &&
      all.compare(0, loadedEnd, current, 0, loadedEnd) == 0 &&
      !wholeRecordAt(current, loadedEnd, nextEnd)) {
    return {newestRecords(), loadedEnd, records_.substr(loadedEnd)};
  }
  std::size_t currentEnd = 0;
  const std::vector<std::uint64_t> currentStarts = recordStarts(current, currentEnd);

  // Another run saved or left songs meanwhile: the file's records, then the
  // songs left pending and this run's songs that it does not hold yet. A
  // record's bytes are its three strings.
  std::unordered_set<std::string_view> held;
  std::vector<std::string_view> merged;
  merged.reserve(currentStarts.size() + starts_.size() - loadedCount_);
  for (std::size_t i = 0; i < currentStarts.size(); ++i) {
    merged.push_back(recordBytes(current, currentStarts, i, currentEnd));
    held.insert(merged.back());
  }
  const auto addNew = [&](std::string_view record) {
    if (held.insert(record).second) merged.push_back(record);
  };
  for (const std::string_view file : pending) {
    std::size_t fileEnd = 0;
    const std::vector<std::uint64_t> fileStarts = recordStarts(file, fileEnd);
    for (std::size_t i = 0; i < fileStarts.size(); ++i) {
      addNew(recordBytes(file, fileStarts, i, fileEnd));
    }
  }
  for (std::size_t i = loadedCount_; i < starts_.size(); ++i) {
    addNew(recordBytes(all, starts_, i, records_.size()));
  }

  FileContents contents;
  contents.keptLength = currentEnd;
  const auto joinFrom = [&](std::size_t first, std::string& into) {
    std::size_t size = 0;
    for (std::size_t i = first; i < merged.size(); ++i) size += merged[i].size();
    into.reserve(size);
    for (std::size_t i = first; i < merged.size(); ++i) into += merged[i];
  };
  joinFrom(merged.size() > kMaxSavedEntries ? merged.size() - kMaxSavedEntries : 0, contents.whole);
  joinFrom(currentStarts.size(), contents.appended);
  return contents;
}
