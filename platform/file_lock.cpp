#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/retry_on_interrupt.h"

namespace {

// How often a lock held by another run is tried again.
constexpr std::chrono::milliseconds kLockRetryInterval{20};
constexpr mode_t kLockFileMode = 0666;

// Takes the lock on `fd` by `deadline`; true when it was got. A stop request
// ends the wait too: the save then leaves its songs beside the store at once.
bool lockBy(int fd, SteadyClock::time_point deadline) {
  for (;;) {
    if (retryOnInterrupt([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) return true;
    if (errno != EWOULDBLOCK) return false;
    const SteadyClock::time_point now = steadyNow();
    if (now >= deadline || !sleepUntil(now + kLockRetryInterval)) return false;
  }
}

}  // namespace

FileLock::FileLock(const FilePlace& place, std::chrono::milliseconds wait) {
  if (!place.isOpen()) return;
  const int at = place.directory();
  directory_ = Descriptor(::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::string lockName = place.name() + kLockFileSuffix;
  const int lockFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  lockFile_ = Descriptor(::openat(
      at, lockName.c_str(), directory_.fd() >= 0 ? lockFlags : lockFlags | O_CREAT, kLockFileMode));
  if (directory_.fd() < 0 && lockFile_.fd() < 0) {
    lockFile_ = Descriptor(::openat(at, place.name().c_str(), lockFlags));
    if (lockFile_.fd() < 0) return;
  }
  const SteadyClock::time_point deadline = steadyNow() + wait;
  held_ = (directory_.fd() < 0 || lockBy(directory_.fd(), deadline)) &&
          (lockFile_.fd() < 0 || lockBy(lockFile_.fd(), deadline));
}

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait)
    : FileLock(FilePlace(path), wait) {}
