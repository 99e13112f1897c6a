#include "store/playlist_store.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string_view>
#include <unordered_set>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/held_side_file.h"
#include "platform/side_file.h"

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

PlaylistStore::PlaylistStore(const boost::filesystem::path& directory, bool createDirectory,
                             bool keepsFile)
    : filePath_((directory / kStoreFileName).generic_string()),
      place_(filePath_),
      createDirectory_(createDirectory),
      keepsFile_(keepsFile) {
  FileRead read =
      place_.isOpen() && keepsFile ? readFileAt(place_.directory(), place_.name()) : FileRead();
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
  // A time text alone recurs day after day: only the same time, artist and
  // title make a song already stored.
  if (checkingDuplicates_) {
    for (const std::uint64_t start : starts_) {
      if (sameSongAt(records_, static_cast<std::size_t>(start), time, artist, title)) {
        return false;
      }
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
  if (!changed_) {
    runClock_ =
        std::chrono::duration_cast<std::chrono::nanoseconds>(wallClockNow().time_since_epoch())
            .count();
  }
  changed_ = true;
  return true;
}

SaveOutcome PlaylistStore::save(bool takeInPending, std::chrono::milliseconds lockWait) {
  if (saveDone_) return saveOutcome_;
  saveDone_ = true;
  if (!keepsFile_) return saveOutcome_ = SaveOutcome::unchanged;
  if (!changed_) {
    // Nothing of this run can be lost here, so how it ends is not told.
    if (takeInPending && loadedWhole_ && pendingWaiting()) {
      try {
        saveUnderLock(lockWait);
      } catch (...) {
      }
    }
    return saveOutcome_ = SaveOutcome::unchanged;
  }
  // A file that could not be read whole is never written over.
  if (!loadedWhole_) return saveOutcome_ = SaveOutcome::failed;
  try {
    saveOutcome_ = saveUnderLock(lockWait);
  } catch (const std::bad_alloc&) {
    saveOutcome_ = SaveOutcome::outOfMemory;
  } catch (...) {
    saveOutcome_ = SaveOutcome::failed;
  }
  return saveOutcome_;
}

SaveOutcome PlaylistStore::saveUnderLock(std::chrono::milliseconds lockWait) {
  if (!place_.open(createDirectory_)) return SaveOutcome::failed;
  const FileLock lock(place_, lockWait);
  refusedLock_ = lock.refusedLockFile();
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
  // This user's pending songs, held until they are merged, so that no run
  // adds to them meanwhile; a file held elsewhere (a run still writing it)
  // waits for a later save. Files of the older form, one per run under a
  // random name, come first, in name order.
  HeldSideFile pendingFile(place_, userSideFileName(place_.name(), kPendingSuffix),
                           kMaxPendingBytes, false, kPendingLockWait);
  const std::vector<SideFile> olderFiles = readSideFiles(place_, kPendingSuffix, kMaxPendingBytes);
  std::vector<PendingBatch> batches;
  for (const SideFile& file : olderFiles) {
    PendingBatch batch;
    batch.clock = INT64_MIN;
    batch.records = file.bytes;
    batches.push_back(std::move(batch));
  }
  if (pendingFile.held()) {
    std::size_t wholeEnd = 0;
    for (PendingBatch& batch : readBatches(pendingFile.read().bytes, wholeEnd)) {
      batches.push_back(std::move(batch));
    }
  }
  // Nothing of this run's and nothing pending that could be taken in: the
  // file stays as it is.
  if (batches.empty() && addedStart() == records_.size()) return SaveOutcome::unchanged;
  sortOldestFirst(batches);
  switch (replaceFileAt(place_, current.identity, contentsOver(current.bytes, batches))) {
    case ReplaceOutcome::replaced:
      break;
    case ReplaceOutcome::notTheFile:
      return leavePending();
    case ReplaceOutcome::failed:
      return SaveOutcome::failed;
  }
  pendingFile.remove();
  for (const SideFile& file : olderFiles) removeSideFile(place_, file);
  removeStaleTemporaries(place_, kLeftoverAge);
  return SaveOutcome::saved;
}

PendingBatch PlaylistStore::ownBatch(std::uint64_t sequence) const {
  PendingBatch batch;
  batch.clock = runClock_;
  batch.sequence = sequence;
  batch.records = records_.substr(addedStart());
  return batch;
}

bool PlaylistStore::pendingWaiting() const {
  if (!place_.isOpen()) return false;
  SideFileRule rule;
  rule.maxBytes = kMaxPendingBytes;
  const SideFileOpen own =
      openSideFile(place_.directory(), userSideFileName(place_.name(), kPendingSuffix), rule);
  return (own.state == SideFileState::opened && own.size > 0) ||
         !readSideFiles(place_, kPendingSuffix, kMaxPendingBytes).empty();
}

SaveOutcome PlaylistStore::leavePending() const {
  if (addedStart() == records_.size()) return SaveOutcome::unchanged;
  if (records_.size() - addedStart() > kMaxPendingBytes) return SaveOutcome::failed;
  HeldSideFile pendingFile(place_, userSideFileName(place_.name(), kPendingSuffix),
                           kMaxPendingBytes, true, kPendingLockWait);
  if (!pendingFile.held()) {
    if (pendingFile.busy() || pendingFile.state() == SideFileState::missing) {
      return SaveOutcome::failed;
    }
    // Another user's file, or no file at all, in its place, planted where
    // others may write: the songs wait under a name that no one can foresee.
    const std::string added = records_.substr(addedStart());
    for (const SideFile& file : readSideFiles(place_, kPendingSuffix, kMaxPendingBytes)) {
      if (file.bytes == added) return SaveOutcome::pending;
    }
    return writeSideFile(place_, kPendingSuffix, added) ? SaveOutcome::pending
                                                        : SaveOutcome::failed;
  }
  const FileRead read = pendingFile.read();
  if (read.outcome != FileReadOutcome::whole) return SaveOutcome::failed;
  std::size_t wholeEnd = 0;
  std::vector<PendingBatch> batches = readBatches(read.bytes, wholeEnd);

  // Songs that the file holds already are not left again: a process that
  // polls an unchanged page while the store stays locked adds nothing.
  std::unordered_set<std::string_view> held;
  std::uint64_t lastSequence = 0;
  std::size_t heldCount = 0;
  for (const PendingBatch& batch : batches) {
    lastSequence = std::max(lastSequence, batch.sequence);
    for (const std::string_view record : batchRecords(batch)) {
      held.insert(record);
      ++heldCount;
    }
  }
  const PendingBatch all = ownBatch(lastSequence + 1);
  PendingBatch batch;
  batch.clock = all.clock;
  batch.sequence = all.sequence;
  std::size_t added = 0;
  for (const std::string_view record : batchRecords(all)) {
    if (held.insert(record).second) {
      batch.records += record;
      ++added;
    }
  }
  if (added == 0) return SaveOutcome::pending;

  std::string appended;
  appendBatch(appended, batch);
  if (heldCount + added <= kMaxSavedEntries && wholeEnd + appended.size() <= kMaxPendingBytes) {
    return pendingFile.append(wholeEnd, appended) ? SaveOutcome::pending : SaveOutcome::failed;
  }
  // More than a save keeps: only the newest are worth keeping.
  batches.push_back(std::move(batch));
  sortOldestFirst(batches);
  const std::vector<PendingBatch> newest =
      newestBatches(batches, kMaxSavedEntries, kMaxPendingBytes);
  return pendingFile.replace(encodedBatches(newest)) ? SaveOutcome::pending : SaveOutcome::failed;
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
                                         const std::vector<PendingBatch>& batches) const {
  const std::size_t loadedEnd = addedStart();
  const std::string_view all(records_);

  // Still what this run loaded, whole records and all, and nothing pending:
  // the single run's save.
  std::size_t nextEnd = 0;
  if (batches.empty() && current.size() >= loadedEnd &&
      all.compare(0, loadedEnd, current, 0, loadedEnd) == 0 &&
      !wholeRecordAt(current, loadedEnd, nextEnd)) {
    return {newestRecords(), loadedEnd, records_.substr(loadedEnd)};
  }
  std::size_t currentEnd = 0;
  const std::vector<std::uint64_t> currentStarts = recordStarts(current, currentEnd);

  // Another run saved or left songs meanwhile: the file's records, then the
  // songs left pending and this run's own, in the order in which their runs
  // read them, each only where the file does not hold it yet. A record's
  // bytes are its three strings.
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
  bool ownAdded = false;
  const auto addOwn = [&] {
    for (std::size_t i = loadedCount_; i < starts_.size(); ++i) {
      addNew(recordBytes(all, starts_, i, records_.size()));
    }
    ownAdded = true;
  };
  for (const PendingBatch& batch : batches) {
    // This run's songs come after every batch read no later than they were.
    if (!ownAdded && batch.clock > runClock_) addOwn();
    for (const std::string_view record : batchRecords(batch)) addNew(record);
  }
  if (!ownAdded) addOwn();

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
