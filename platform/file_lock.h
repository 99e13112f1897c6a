#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/file_place.h"

// The file beside a store that every run writing the store locks:
// "<name>.lock", made once and never removed.
constexpr const char* kLockFileSuffix = ".lock";

// The mode of the lock file of a store of mode `storeMode`: its write bits,
// and each read bit only where the same class may write (0644 gives 0600,
// 0664 gives 0660, 0666 gives 0666). flock needs nothing but an open file,
// and opening a file for reading needs only its read bit: so only those who
// may write the store can hold its lock.
mode_t lockFileMode(mode_t storeMode);

// Takes an exclusive flock on `fd` by `deadline`; true when it was got. A
// stop request ends the wait too: a save then leaves its songs pending at once.
bool lockBy(int fd, SteadyClock::time_point deadline);

// An exclusive advisory lock (flock) that every run writing the file of
// `place` takes, held until the object goes; the wait is bounded and held()
// tells whether the lock was got. Never the directory: anyone who may read
// it could hold that.
// - The lock is the file "<name>.lock" beside the file, made where missing
//   with lockFileMode of the file's mode (of 0666 less the umask while there
//   is no file yet), whatever the umask; its maker keeps reading and writing
//   it even where the file has no write bit. One that a run of root makes
//   for another user's file is given to that user.
// - A lock file is used only when it is a regular file with one link, reached
//   without following a link, whose owner is this process's user or a user
//   who may write the file. Any other is never used: the run locks its own
//   per-user lock file "<name>.<uid>.lock" instead, and refusedLockFile() names the one refused.
// - Where no lock file can be made (a directory this process may not write,
//   where saves write the file in place), the file itself is locked, opened
//   for writing, which only those who may write it can do.
// A lock counts as held only while its name still stands for the file that
// was locked; one removed or replaced meanwhile is taken again.
class FileLock {
 public:
  FileLock(const FilePlace& place, std::chrono::milliseconds wait);
  // The same for the file that `path` finally names.
  FileLock(const std::string& path, std::chrono::milliseconds wait);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return held_; }
  // The path of a lock file that was not used, as above; empty when none was.
  const std::string& refusedLockFile() const { return refused_; }

 private:
  Descriptor lockFile_;  // closing it releases the lock
  bool held_ = false;
  std::string refused_;
};
