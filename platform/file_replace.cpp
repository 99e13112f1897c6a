#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/retry_on_interrupt.h"
#include "platform/side_file.h"

ssize_t (*fileWriteCall)(int fd, const void* bytes, std::size_t size) = ::write;

namespace {

// Fresh random names tried when one is taken already.
constexpr int kTempNameAttempts = 16;
constexpr std::size_t kRandomDigits = 16;

// A write past the file-size limit must fail with EFBIG, not kill the process
// with SIGXFSZ before it can remove its temporary file.
class IgnoreFileSizeSignal {
 public:
  IgnoreFileSizeSignal() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~IgnoreFileSizeSignal() { sigaction(SIGXFSZ, &previous_, nullptr); }
  IgnoreFileSizeSignal(const IgnoreFileSizeSignal&) = delete;
  IgnoreFileSizeSignal& operator=(const IgnoreFileSizeSignal&) = delete;

 private:
  struct sigaction previous_ = {};
};

// Holds back every signal that can be held back, except those the program's
// own faults raise, while the file is being written: one that ends the
// program then does so after the rename or the clean-up.
class DeferSignals {
 public:
  DeferSignals() {
    sigset_t deferred;
    sigfillset(&deferred);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
      sigdelset(&deferred, signal);
    }
    sigprocmask(SIG_BLOCK, &deferred, &previous_);
  }
  ~DeferSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  DeferSignals(const DeferSignals&) = delete;
  DeferSignals& operator=(const DeferSignals&) = delete;

 private:
  sigset_t previous_ = {};
};

bool writeAll(int fd, const std::string& contents) {
  const char* next = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    const ssize_t written = retryOnInterrupt([&] { return fileWriteCall(fd, next, left); });
    if (written < 0) return false;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string randomHex() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    // Without the kernel's random bytes, O_EXCL still keeps the name this run's own.
    value = static_cast<std::uint64_t>(steadyNow().time_since_epoch().count()) ^
            (static_cast<std::uint64_t>(::getpid()) << 32);
  }
  char text[kRandomDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Whether `name` is "<file>.<16 hex digits><suffix>".
bool isSideFileName(const std::string& name, const std::string& file, const std::string& suffix) {
  const std::size_t stem = file.size() + 1;
  if (name.size() != stem + kRandomDigits + suffix.size() ||
      name.compare(0, file.size(), file) != 0 || name[file.size()] != '.' ||
      name.compare(stem + kRandomDigits, suffix.size(), suffix) != 0) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem),
                     name.begin() + static_cast<std::ptrdiff_t>(stem + kRandomDigits),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

FileIdentity identityAt(int directory, const std::string& name) {
  struct stat status = {};
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return {true, status.st_dev, status.st_ino, status.st_uid == ::geteuid()};
}

// Renames `from` to `to` in one directory; where `to` must not exist yet, a
// file that appeared under it meanwhile is not replaced.
bool renameWithin(int directory, const std::string& from, const std::string& to, bool noReplace) {
  if (noReplace) {
    if (::renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    // A file system without RENAME_NOREPLACE: the caller's lock keeps the name free.
    if (errno != EINVAL && errno != ENOSYS) return false;
  }
  return ::renameat(directory, from.c_str(), directory, to.c_str()) == 0;
}

// The temporary file beside the target, made by this process alone and held
// locked while it exists: removed when the object goes unless it was renamed,
// and only while its name still names the file this process made.
class TempFile {
 public:
  explicit TempFile(const FilePlace& place) : place_(place) {}
  ~TempFile() {
    closeFile();
    if (name_.empty() || renamed_) return;
    if (sameFile(identityAt(place_.directory(), name_), made_)) {
      ::unlinkat(place_.directory(), name_.c_str(), 0);
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool create(mode_t mode) {
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
      const std::string name = place_.name() + "." + randomHex() + kTemporarySuffix;
      fd_ = ::openat(place_.directory(), name.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        name_ = name;
        struct stat status = {};
        if (::fstat(fd_, &status) != 0) return false;
        made_ = {true, status.st_dev, status.st_ino, true};
        madeStatus_ = status;
        // Held while this run may still rename it; a clean-up leaves it alone.
        ::flock(fd_, LOCK_EX | LOCK_NB);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // The file stays open, and so locked, until it is renamed or removed.
  bool fillAndFlush(const std::string& contents, bool flush = true) {
    return writeAll(fd_, contents) && (!flush || ::fsync(fd_) == 0);
  }

  bool renameTo(const std::string& target, bool noReplace) {
    if (!renameWithin(place_.directory(), name_, target, noReplace)) return false;
    renamed_ = true;
    closeFile();
    return true;
  }

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  const struct stat& made() const { return madeStatus_; }

 private:
  bool closeFile() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

  const FilePlace& place_;
  std::string name_;
  int fd_ = -1;
  FileIdentity made_;
  struct stat madeStatus_ = {};
  bool renamed_ = false;
};

// Flushes the directory so that a rename survives a power cut. A directory
// this process may not read cannot be flushed; the rename stands all the same.
bool syncDirectory(const FilePlace& place) {
  const Descriptor fd(::openat(place.directory(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.fd() < 0) return errno == EACCES;
  return ::fsync(fd.fd()) == 0;
}

}  // namespace

bool appendToFile(int fd, std::size_t keptLength, const std::string& appended) {
  IgnoreFileSizeSignal ignoreFileSizeSignal;
  DeferSignals deferSignals;
  struct stat status = {};
  if (::fstat(fd, &status) != 0 || static_cast<std::size_t>(status.st_size) < keptLength) {
    return false;
  }
  const std::size_t end = keptLength + appended.size();
  struct rlimit limit = {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      end > limit.rlim_cur) {
    return false;
  }
  const off_t kept = static_cast<off_t>(keptLength);
  if (!appended.empty() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, kept, static_cast<off_t>(appended.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    return false;
  }
  if (static_cast<std::size_t>(status.st_size) > keptLength && ::ftruncate(fd, kept) != 0) {
    return false;
  }
  if (::lseek(fd, kept, SEEK_SET) != kept || !writeAll(fd, appended) || ::fsync(fd) != 0) {
    // Cutting the file back to its kept bytes is all that is left to try; the
    // write has failed either way.
    [[maybe_unused]] const int cut = ::ftruncate(fd, kept);
    return false;
  }
  return true;
}

namespace {

// Gives the temporary file the target's owner, group and mode; false when it
// cannot, so that the target is written in place instead.
bool takeIdentity(const TempFile& temp, const struct stat& target) {
  if ((temp.made().st_uid != target.st_uid || temp.made().st_gid != target.st_gid) &&
      ::fchown(temp.fd(), target.st_uid, target.st_gid) != 0) {
    return false;
  }
  return ::fchmod(temp.fd(), target.st_mode & 07777) == 0;
}

// Fills the temporary file and renames it over the target, if the target's
// name still stands for the file `expected`.
ReplaceOutcome commitOver(TempFile& temp, const FilePlace& place, const FileIdentity& expected,
                          const std::string& contents) {
  if (!temp.fillAndFlush(contents)) return ReplaceOutcome::failed;
  if (!sameFile(identityAt(place.directory(), place.name()), expected)) {
    return ReplaceOutcome::notTheFile;
  }
  if (!temp.renameTo(place.name(), !expected.exists)) {
    return errno == EEXIST ? ReplaceOutcome::notTheFile : ReplaceOutcome::failed;
  }
  return syncDirectory(place) ? ReplaceOutcome::replaced : ReplaceOutcome::failed;
}

}  // namespace

ReplaceOutcome replaceFileAt(const FilePlace& place, const FileIdentity& expected,
                             const FileContents& contents) {
  if (!place.isOpen()) return ReplaceOutcome::failed;
  IgnoreFileSizeSignal ignoreFileSizeSignal;
  DeferSignals deferSignals;

  if (!expected.exists) {
    TempFile temp(place);
    if (!temp.create(0666)) return ReplaceOutcome::failed;
    return commitOver(temp, place, expected, contents.whole);
  }

  // Opening it for writing, without creating or truncating it, tells whether
  // this process may change it at all.
  const Descriptor existing(::openat(place.directory(), place.name().c_str(),
                                     O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (existing.fd() < 0) {
    return errno == ELOOP || errno == ENOENT ? ReplaceOutcome::notTheFile : ReplaceOutcome::failed;
  }
  struct stat status = {};
  if (::fstat(existing.fd(), &status) != 0) return ReplaceOutcome::failed;
  if (status.st_dev != expected.device || status.st_ino != expected.inode) {
    return ReplaceOutcome::notTheFile;
  }
  // A file without any write bit is read-only for everyone, root included.
  if (!S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0) return ReplaceOutcome::failed;

  if (status.st_nlink == 1) {
    TempFile temp(place);
    if (temp.create(0600)) {
      if (takeIdentity(temp, status)) return commitOver(temp, place, expected, contents.whole);
    } else if (errno != EACCES && errno != EPERM) {
      // Only a directory the process may not write sends the save in place;
      // a full disk or a missing directory leaves the file as it is.
      return ReplaceOutcome::failed;
    }
  }
  return appendToFile(existing.fd(), contents.keptLength, contents.appended)
             ? ReplaceOutcome::replaced
             : ReplaceOutcome::failed;
}

bool writeSideFile(const FilePlace& place, const char* suffix, const std::string& contents,
                   SideFileFlush flush) {
  if (!place.isOpen()) return false;
  IgnoreFileSizeSignal ignoreFileSizeSignal;
  DeferSignals deferSignals;
  TempFile temp(place);
  const bool flushed = flush == SideFileFlush::flushed;
  if (!temp.create(0600) || !temp.fillAndFlush(contents, flushed)) return false;
  // The temporary file's random part names the side file too.
  const std::string& name = temp.name();
  const std::string sideName =
      name.substr(0, name.size() - std::char_traits<char>::length(kTemporarySuffix)) + suffix;
  return temp.renameTo(sideName, true) && (!flushed || syncDirectory(place));
}

bool replaceSideFile(const FilePlace& place, const std::string& name, const std::string& contents) {
  if (!place.isOpen()) return false;
  IgnoreFileSizeSignal ignoreFileSizeSignal;
  DeferSignals deferSignals;
  TempFile temp(place);
  return temp.create(0600) && temp.fillAndFlush(contents) && temp.renameTo(name, false) &&
         syncDirectory(place);
}

namespace {

// The names in the place's directory that are its side files with `suffix`.
std::vector<std::string> sideFileNames(const FilePlace& place, const char* suffix) {
  std::vector<std::string> names;
  const int fd = ::openat(place.directory(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* directory = ::fdopendir(fd);
  if (directory == nullptr) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(directory)) {
    if (isSideFileName(entry->d_name, place.name(), suffix)) names.emplace_back(entry->d_name);
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<SideFile> readSideFiles(const FilePlace& place, const char* suffix,
                                    std::size_t maxBytes) {
  std::vector<SideFile> files;
  if (!place.isOpen()) return files;
  for (const std::string& name : sideFileNames(place, suffix)) {
    FileRead read = readSideFileAt(place.directory(), name, maxBytes);
    if (read.outcome == FileReadOutcome::whole) {
      files.push_back({name, read.identity, std::move(read.bytes)});
    }
  }
  return files;
}

void removeSideFile(const FilePlace& place, const SideFile& file) {
  if (sameFile(identityAt(place.directory(), file.name), file.identity)) {
    ::unlinkat(place.directory(), file.name.c_str(), 0);
  }
}

void removeStaleTemporaries(const FilePlace& place, std::chrono::seconds age) {
  if (!place.isOpen()) return;
  const std::time_t before =
      static_cast<std::time_t>(wallClockSeconds()) - static_cast<std::time_t>(age.count());
  // Only this user's own; a temporary file is never read, so its size is no matter.
  SideFileRule rule;
  rule.maxBytes = SIZE_MAX;
  for (const std::string& name : sideFileNames(place, kTemporarySuffix)) {
    const SideFileOpen file = openSideFile(place.directory(), name, rule);
    struct stat status = {};
    if (file.state != SideFileState::opened || ::fstat(file.file.fd(), &status) != 0 ||
        status.st_mtime >= before || ::flock(file.file.fd(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    if (stillNamed(place.directory(), name, file)) ::unlinkat(place.directory(), name.c_str(), 0);
  }
}
