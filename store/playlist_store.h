#pragma once

#include <boost/filesystem/path.hpp>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_place.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "store/pending_songs.h"
#include "store/playlist_entry.h"

// Most records a save writes: the newest ones are kept.
constexpr std::size_t kMaxSavedEntries = 100;
// The store file's name, in the directory of the executable.
constexpr const char* kStoreFileName = "playlists";
// Longest a save waits for another run's save to finish. A run that cannot
// get the lock by then leaves its new songs in its user's pending file beside
// the store, "playlists.<uid>.pending", which the next save of that user
// takes in.
constexpr std::chrono::milliseconds kSaveLockWait{3000};
// Longest a run waits for its user's pending file, which other runs hold only
// while they add to it or take it in.
constexpr std::chrono::milliseconds kPendingLockWait{500};
// The most bytes of records that songs left pending may take: a pending file
// of more is never read, so that a planted or damaged one costs a run nothing.
// Songs that would need more are saved under the lock or not at all.
constexpr std::size_t kMaxPendingBytes = std::size_t{64} << 20;
// Age beyond which a temporary file of the store that no process holds is
// taken for the leftover of a run that was killed, and removed.
constexpr std::chrono::seconds kLeftoverAge{600};

// How a save ended.
enum class SaveOutcome {
  unchanged,    // nothing was added: the file was not touched
  saved,        // the file holds this run's new songs
  pending,      // they wait beside the store for the next save to take in
  failed,       // they could not be kept
  outOfMemory,  // likewise, for want of memory
};

// What one added song with texts of these lengths costs the store at most:
// its record (three 4-byte lengths and the texts) and its start in the list
// of records, three times over, since both grow by doubling and briefly hold
// the old beside the new. An empty song costs 60 bytes.
std::size_t storedSongBytes(std::size_t timeLength, std::size_t artistLength,
                            std::size_t titleLength);

// Read-only view of the store's entries, oldest first: a sequence of songs
// that is walked forwards and backwards. The songs are decoded when visited.
class StoredEntries {
 public:
  class Iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = PlaylistEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = PlaylistEntry;

    Iterator(const std::string* records, const std::vector<std::uint64_t>* starts,
             std::size_t index)
        : records_(records), starts_(starts), index_(index) {}
    PlaylistEntry operator*() const {
      return entryAt(*records_, static_cast<std::size_t>((*starts_)[index_]));
    }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator& operator--() {
      --index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    // The store's own members, so an iterator outlives the view it came from.
    const std::string* records_;
    const std::vector<std::uint64_t>* starts_;
    std::size_t index_;
  };
  using const_iterator = Iterator;
  using iterator = Iterator;
  using value_type = PlaylistEntry;
  using const_reverse_iterator = std::reverse_iterator<Iterator>;

  StoredEntries(const std::string& records, const std::vector<std::uint64_t>& starts)
      : records_(&records), starts_(&starts) {}

  std::size_t size() const { return starts_->size(); }
  bool empty() const { return starts_->empty(); }
  PlaylistEntry operator[](std::size_t index) const {
    return entryAt(*records_, static_cast<std::size_t>((*starts_)[index]));
  }
  Iterator begin() const { return Iterator(records_, starts_, 0); }
  Iterator end() const { return Iterator(records_, starts_, size()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // A copy of every entry.
  operator std::vector<PlaylistEntry>() const { return std::vector<PlaylistEntry>(begin(), end()); }

 private:
  const std::string* records_;
  const std::vector<std::uint64_t>* starts_;
};

bool operator==(const StoredEntries& a, const std::vector<PlaylistEntry>& b);
bool operator==(const StoredEntries& a, const StoredEntries& b);
inline bool operator==(const std::vector<PlaylistEntry>& a, const StoredEntries& b) {
  return b == a;
}
inline bool operator!=(const StoredEntries& a, const std::vector<PlaylistEntry>& b) {
  return !(a == b);
}
inline bool operator!=(const std::vector<PlaylistEntry>& a, const StoredEntries& b) {
  return !(b == a);
}

// The songs that earlier runs have seen, oldest first. Loads the store file
// when built and writes it back with save(), or when destroyed if save() was
// not called, if an entry was added.
//
// The records are kept in memory as they lie in the file, one byte string and
// the start of each record, so that even a file of empty records costs only
// 20 bytes a record.
class PlaylistStore {
 public:
  // Loads "playlists" from `directory`. A missing file gives an empty store;
  // a file that cannot be read to its end gives what was read before the
  // failure, and such a file is never written over. The file's place is
  // resolved here, symlinks and all, and the save writes only that file.
  // With `createDirectory`, a missing directory is made by the first save.
  // Without `keepsFile` the store is this run's alone: nothing is read, and
  // nothing is ever saved.
  explicit PlaylistStore(const boost::filesystem::path& directory, bool createDirectory = false,
                         bool keepsFile = true);
  ~PlaylistStore();

  PlaylistStore(const PlaylistStore&) = delete;
  PlaylistStore& operator=(const PlaylistStore&) = delete;

  // Appends the song unless the duplicate check is still on and a stored
  // entry has the same time, artist and title, byte for byte. True when
  // appended.
  bool add(const std::string& time, const std::string& artist, const std::string& title);

  // Writes the newest kMaxSavedEntries entries if an entry was added and the
  // file was read whole; the first call does the work, later ones give its
  // outcome. Under the lock, waited for at most `lockWait`, it re-reads the
  // file and merges what other runs saved or left pending since, pending
  // songs in the order in which their runs read them; no record the file
  // held is ever lost, and the file always holds either its old records or
  // the new ones. With `takeInPending`, songs that earlier runs of this user
  // left pending are merged also when this run added none.
  SaveOutcome save(bool takeInPending = false, std::chrono::milliseconds lockWait = kSaveLockWait);

  StoredEntries entries() const { return StoredEntries(records_, starts_); }
  const std::string& filePath() const { return filePath_; }
  // Where the save writes: filePath() with its symlinks followed.
  std::string savedPath() const { return place_.path(); }
  bool changed() const { return changed_; }
  // The store's lock file where the save did not trust it (see FileLock);
  // empty otherwise.
  const std::string& refusedLockFile() const { return refusedLock_; }
  // The add-once rule: on while the store is new, ended by the first `add`
  // that appends, after which `add` checks nothing.
  bool checksDuplicates() const { return checkingDuplicates_; }
  void endDuplicateCheck() { checkingDuplicates_ = false; }

 private:
  SaveOutcome saveUnderLock(std::chrono::milliseconds lockWait);
  // Leaves this run's new songs beside the store for a later save.
  SaveOutcome leavePending() const;
  // This run's new songs as a batch of pending songs; empty when none.
  PendingBatch ownBatch(std::uint64_t sequence) const;
  // Whether earlier runs of this user left songs pending.
  bool pendingWaiting() const;
  // The newest kMaxSavedEntries records, what a single run's save writes.
  std::string newestRecords() const;
  // Where this run's own records begin in records_.
  std::size_t addedStart() const;
  // What to write when the file now holds `current`, as read under the lock,
  // and `batches`, oldest first, are to be added: songs left pending and this
  // run's own.
  FileContents contentsOver(const std::string& current,
                            const std::vector<PendingBatch>& batches) const;

  std::string records_;                // every record, encoded as in the file
  std::vector<std::uint64_t> starts_;  // where each record begins in records_
  std::size_t loadedCount_ = 0;        // records that came from the file
  std::string filePath_;
  FilePlace place_;
  FileIdentity loaded_;  // the file that was read, to write only that one
  bool createDirectory_ = false;
  bool loadedWhole_ = true;
  bool changed_ = false;
  bool checkingDuplicates_ = true;
  bool keepsFile_ = true;
  bool saveDone_ = false;
  SaveOutcome saveOutcome_ = SaveOutcome::unchanged;
  std::int64_t runClock_ = 0;  // when this run added its first song
  std::string refusedLock_;
};
