#pragma once

#include <chrono>
#include <string>

#include "platform/descriptor.h"

// An exclusive advisory lock (flock) that every run writing the file at
// `path` takes, held until the object goes. It is taken on the directory that
// holds the file `path` finally names, symlinks followed, opened for reading
// only: that needs no write permission and stays the same object while the
// file is replaced. Where the directory cannot be opened, the file itself is
// locked. The wait is bounded; held() tells whether the lock was got.
class FileLock {
 public:
  FileLock(const std::string& path, std::chrono::milliseconds wait);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return held_; }

 private:
  Descriptor fd_;  // closing it releases the lock
  bool held_ = false;
};
