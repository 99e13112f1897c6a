#pragma once
// Writes of the saves that fail part-way, through the platform's write seam.

#include <cstddef>

// While it lives, every write of a save goes through until `budget` bytes in
// all have been written, and then fails with `error` (EIO, ENOSPC, ...).
class FailingWrites {
 public:
  FailingWrites(std::size_t budget, int error);
  ~FailingWrites();
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;
};
