#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/clock.h"
#include "platform/file_status.h"
#include "platform/retry_on_interrupt.h"
#include "platform/side_file.h"

namespace {

// How often a lock held by another run is tried again.
constexpr std::chrono::milliseconds kLockRetryInterval{20};
// A lock file holds nothing and is never read; one larger than this is no
// lock file of the program's.
constexpr std::size_t kMaxLockFileBytes = 4096;
constexpr mode_t kOwnLockFileMode = 0600;
constexpr mode_t kReadBits = 0444;

// What the lock file is made for: the store as it is, or as a save would make it.
struct StoreFacts {
  bool exists = false;
  struct stat status = {};
};

StoreFacts storeFacts(const FilePlace& place) {
  StoreFacts facts;
  facts.exists =
      ::fstatat(place.directory(), place.name().c_str(), &facts.status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(facts.status.st_mode);
  if (!facts.exists) {
    facts.status = {};
    facts.status.st_uid = ::geteuid();
    facts.status.st_gid = ::getegid();
    facts.status.st_mode = S_IFREG | (0666 & ~currentUmask());
  }
  return facts;
}

// The mode a lock file is made with: its maker, who may write the store or
// owns it (and so may make it writable), keeps the use of it whatever the
// store's mode.
mode_t madeLockFileMode(mode_t storeMode) { return lockFileMode(storeMode) | S_IRUSR | S_IWUSR; }

// Gives a usable lock file the owner and mode it should have, where this
// process may: a lock file that more may read than may write the store lets
// them hold it.
void tidyLockFile(const SideFileOpen& lock, const StoreFacts& store) {
  const int fd = lock.file.fd();
  const uid_t self = ::geteuid();
  if (store.exists && self == 0 && lock.owner == 0 && store.status.st_uid != 0) {
    // A lock file root made for another user's store is that user's.
    if (::fchown(fd, store.status.st_uid, store.status.st_gid) != 0) {
      // Root's file locks all the same: root may write whatever it holds.
    }
  }
  const mode_t wanted = madeLockFileMode(store.status.st_mode);
  if ((lock.mode & kReadBits & ~wanted) != 0 && (lock.owner == self || self == 0)) {
    ::fchmod(fd, wanted);
  }
}

// The lock file shared by every writer of the store, made where missing.
// Refused where it is not to be trusted; missing where it cannot be made.
SideFileOpen openSharedLock(int at, const std::string& name, const StoreFacts& store) {
  SideFileRule rule;
  rule.maxBytes = kMaxLockFileBytes;
  rule.anyOwner = true;
  SideFileOpen lock =
      openSideFile(at, name, rule, SideFileAccess::read, madeLockFileMode(store.status.st_mode));
  if (lock.state != SideFileState::opened) return lock;
  const bool trusted = lock.owner == ::geteuid() || lock.owner == 0 ||
                       (store.exists && (lock.owner == store.status.st_uid ||
                                         userMayWrite(lock.owner, store.status)));
  if (!trusted) {
    lock.state = SideFileState::refused;
    lock.file = Descriptor();
    return lock;
  }
  tidyLockFile(lock, store);
  return lock;
}

SideFileOpen openOwnLock(int at, const std::string& name) {
  SideFileRule rule;
  rule.maxBytes = kMaxLockFileBytes;
  return openSideFile(at, name, rule, SideFileAccess::read, kOwnLockFileMode);
}

// The store file itself, opened for writing without following a link.
SideFileOpen openStoreForWriting(int at, const std::string& name) {
  SideFileOpen file;
  file.state = SideFileState::refused;
  Descriptor fd(::openat(at, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status = {};
  if (fd.fd() < 0 || ::fstat(fd.fd(), &status) != 0 || !S_ISREG(status.st_mode)) return file;
  file.state = SideFileState::opened;
  file.identity = {true, status.st_dev, status.st_ino, status.st_uid == ::geteuid()};
  file.file = std::move(fd);
  return file;
}

}  // namespace

bool lockBy(int fd, SteadyClock::time_point deadline) {
  for (;;) {
    if (retryOnInterrupt([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) return true;
    if (errno != EWOULDBLOCK) return false;
    const SteadyClock::time_point now = steadyNow();
    if (now >= deadline || !sleepUntil(now + kLockRetryInterval)) return false;
  }
}

mode_t lockFileMode(mode_t storeMode) { return readableByWritersOnly(storeMode); }

FileLock::FileLock(const FilePlace& place, std::chrono::milliseconds wait) {
  if (!place.isOpen()) return;
  const SteadyClock::time_point deadline = steadyNow() + wait;
  const int at = place.directory();
  const StoreFacts store = storeFacts(place);

  std::string name = place.name() + kLockFileSuffix;
  std::function<SideFileOpen()> open = [&] { return openSharedLock(at, name, store); };
  SideFileOpen lock = open();
  if (lock.state == SideFileState::refused) {
    refused_ = place.path() + kLockFileSuffix;
    name = userSideFileName(place.name(), kLockFileSuffix);
    open = [&] { return openOwnLock(at, name); };
    lock = open();
  }
  if (lock.state != SideFileState::opened) {
    name = place.name();
    open = [&] { return openStoreForWriting(at, name); };
    lock = open();
  }
  for (;;) {
    if (lock.state != SideFileState::opened || !lockBy(lock.file.fd(), deadline)) return;
    if (stillNamed(at, name, lock)) break;
    if (steadyNow() >= deadline) return;
    lock = open();
  }
  lockFile_ = std::move(lock.file);
  held_ = true;
}

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait)
    : FileLock(FilePlace(path), wait) {}
