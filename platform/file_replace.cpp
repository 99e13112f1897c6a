#include "platform/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/descriptor.h"

namespace {

// Symlinks followed before a path is taken as it stands, as the kernel does.
constexpr int kMaxLinksFollowed = 40;
// Fresh random names tried when one is taken already.
constexpr int kTempNameAttempts = 16;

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
    const ssize_t written = ::write(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string randomHex() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    // Without the kernel's random bytes, O_EXCL still keeps the name this run's own.
    value =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary file beside the target, made by this process alone: removed
// when the object goes unless it was renamed, and only while its name still
// names the file this process made.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile() {
    closeFile();
    if (path_.empty() || renamed_) return;
    struct stat now = {};
    if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == made_.st_dev &&
        now.st_ino == made_.st_ino) {
      ::unlink(path_.c_str());
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool create(const std::string& target, mode_t mode) {
    const std::string stem = directoryOf(target) + "/" + fileNameOf(target) + ".";
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
      const std::string path = stem + randomHex() + ".tmp";
      fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        path_ = path;
        return ::fstat(fd_, &made_) == 0;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  bool flushAndClose() {
    const bool synced = ::fsync(fd_) == 0;
    return closeFile() && synced;
  }

  bool renameOver(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    renamed_ = true;
    return true;
  }

  int fd() const { return fd_; }
  const struct stat& made() const { return made_; }

 private:
  bool closeFile() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

  std::string path_;
  int fd_ = -1;
  struct stat made_ = {};
  bool renamed_ = false;
};

bool syncDirectory(const std::string& directory) {
  const Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.fd() >= 0 && ::fsync(fd.fd()) == 0;
}

// Truncates the open file and writes the content into it. What can be checked
// before the truncation is: the file-size limit, and room on the disk where
// the file system can reserve it.
bool writeInPlace(int fd, const std::string& contents) {
  struct rlimit limit = {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      contents.size() > limit.rlim_cur) {
    return false;
  }
  if (!contents.empty() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(contents.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    return false;
  }
  if (::ftruncate(fd, 0) != 0) return false;
  return writeAll(fd, contents) && ::fsync(fd) == 0;
}

// Fills the temporary file, flushes it and renames it over the target, then
// flushes the directory so that the rename itself survives a power cut.
bool commitOver(TempFile& temp, const std::string& contents, const std::string& target) {
  return writeAll(temp.fd(), contents) && temp.flushAndClose() && temp.renameOver(target) &&
         syncDirectory(directoryOf(target));
}

// Gives the temporary file the target's owner, group and mode; false when it
// cannot, so that the target is written in place instead.
bool takeIdentity(const TempFile& temp, const struct stat& target) {
  if ((temp.made().st_uid != target.st_uid || temp.made().st_gid != target.st_gid) &&
      ::fchown(temp.fd(), target.st_uid, target.st_gid) != 0) {
    return false;
  }
  return ::fchmod(temp.fd(), target.st_mode & 07777) == 0;
}

}  // namespace

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int followed = 0; followed < kMaxLinksFollowed; ++followed) {
    struct stat status = {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), &target[0], target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return current;
    target.resize(static_cast<std::size_t>(length));
    current = target[0] == '/' ? target : directoryOf(current) + "/" + target;
  }
  return current;
}

bool replaceFile(const std::string& path, const std::string& contents) {
  const std::string target = followLinks(path);
  IgnoreFileSizeSignal ignoreFileSizeSignal;
  DeferSignals deferSignals;

  struct stat status = {};
  if (::lstat(target.c_str(), &status) != 0) {
    if (errno != ENOENT) return false;
    TempFile temp;
    return temp.create(target, 0666) && commitOver(temp, contents, target);
  }

  // A file without any write bit is read-only for everyone, root included.
  if (!S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0) return false;
  // Opening it for writing, without creating or truncating it, tells whether
  // this process may change it at all.
  const Descriptor existing(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (existing.fd() < 0) return false;
  // Still the file looked at, not one put in its place since.
  struct stat opened = {};
  if (::fstat(existing.fd(), &opened) != 0 || opened.st_ino != status.st_ino ||
      opened.st_dev != status.st_dev) {
    return false;
  }

  if (status.st_nlink == 1) {
    TempFile temp;
    if (temp.create(target, 0600)) {
      if (takeIdentity(temp, status)) return commitOver(temp, contents, target);
    } else if (errno != EACCES && errno != EPERM) {
      // Only a directory the process may not write sends the save in place;
      // a full disk or a missing directory leaves the file as it is.
      return false;
    }
  }
  return writeInPlace(existing.fd(), contents);
}
