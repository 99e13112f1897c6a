#pragma once

#include <chrono>
#include <string>

#include "platform/descriptor.h"
#include "platform/file_place.h"

// The file beside a store that serves as its lock where the directory cannot
// be opened for reading: "<name>.lock", made once and never removed.
constexpr const char* kLockFileSuffix = ".lock";

// An exclusive advisory lock (flock) that every run writing the file of
// `place` takes, held until the object goes. It is taken on the directory
// that holds the file, opened for reading only: that needs no write
// permission and stays the same object while the file is replaced. Where the
// directory cannot be read (mode 0333), the lock file beside the file is
// made and locked; a run that can read the directory also takes the lock
// file when one is there, so that both kinds of run exclude each other.
// Where neither can be had, the file itself is locked. The wait is bounded;
// held() tells whether the lock was got.
class FileLock {
 public:
  FileLock(const FilePlace& place, std::chrono::milliseconds wait);
  // The same for the file that `path` finally names.
  FileLock(const std::string& path, std::chrono::milliseconds wait);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return held_; }

 private:
  Descriptor directory_;  // closing these releases the lock
  Descriptor lockFile_;
  bool held_ = false;
};
