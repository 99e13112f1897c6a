/*
 * Points the platform's write call at a function that spends a byte budget shared by all
 * descriptors, and points it back at the end.
 */
#include "tests/support/failing_writes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_replace.h"

namespace {

std::size_t writeBudget = 0;
int failingError = 0;

ssize_t writeWithinBudget(int fd, const void* bytes, std::size_t size) {
  if (writeBudget == 0) {
    errno = failingError;
    return -1;
  }
  // The write that crosses the budget is cut short, not refused: with 10 bytes left, a write of 16
  // returns 10 and the next one fails.
  const std::size_t count = std::min(size, writeBudget);
  writeBudget -= count;
  return ::write(fd, bytes, count);
}

}  // namespace

FailingWrites::FailingWrites(std::size_t budget, int error) {
  writeBudget = budget;
  failingError = error;
  fileWriteCall = writeWithinBudget;
}

FailingWrites::~FailingWrites() { fileWriteCall = ::write; }
