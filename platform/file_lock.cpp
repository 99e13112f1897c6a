#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/file_replace.h"

namespace {

// How often a lock held by another run is tried again.
constexpr std::chrono::milliseconds kLockRetryInterval{20};

// The directory that holds `target`, or the file itself where the directory
// cannot be opened.
int openLockObject(const std::string& target) {
  const int directory = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return directory >= 0 ? directory : ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait)
    : fd_(openLockObject(followLinks(path))) {
  if (fd_.fd() < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd_.fd(), LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(kLockRetryInterval);
  }
}
