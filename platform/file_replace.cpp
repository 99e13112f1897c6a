#include "platform/file_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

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

// Holds back the signals that ask a program to end (Ctrl-C, a hang-up, kill's
// default) while the temporary file exists, so that such a signal ends the
// program after the rename or the clean-up, never with the file left behind.
class DeferTerminationSignals {
 public:
  DeferTerminationSignals() {
    sigset_t termination;
    sigemptyset(&termination);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&termination, signal);
    sigprocmask(SIG_BLOCK, &termination, &previous_);
  }
  ~DeferTerminationSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  DeferTerminationSignals(const DeferTerminationSignals&) = delete;
  DeferTerminationSignals& operator=(const DeferTerminationSignals&) = delete;

 private:
  sigset_t previous_ = {};
};

// Owns the temporary file: closes it and, unless kept, removes it.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    closeFile();
    if (!kept_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool create(mode_t mode) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0 && errno == EEXIST) {
      // Left behind by an earlier process that had this process id.
      ::unlink(path_.c_str());
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    }
    return fd_ >= 0;
  }

  bool writeAll(const std::string& contents) {
    const char* next = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
      const ssize_t written = ::write(fd_, next, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      next += written;
      left -= static_cast<std::size_t>(written);
    }
    return true;
  }

  bool flushAndClose() {
    const bool synced = ::fsync(fd_) == 0;
    return closeFile() && synced;
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  bool closeFile() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

}  // namespace

std::string replacementTempPath(const std::string& path) {
  return path + "." + std::to_string(::getpid()) + ".tmp";
}

bool replaceFile(const std::string& path, const std::string& contents) {
  // Opening the existing file for writing, without creating or truncating it,
  // tells whether it may be replaced: a read-only file or a directory stays.
  mode_t mode = 0666;
  const int existing = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (existing >= 0) {
    struct stat status = {};
    if (::fstat(existing, &status) == 0) mode = status.st_mode & 07777;
    ::close(existing);
  } else if (errno != ENOENT) {
    return false;
  }

  IgnoreFileSizeSignal ignoreFileSizeSignal;
  DeferTerminationSignals deferTerminationSignals;
  TempFile temp(replacementTempPath(path));
  if (!temp.create(mode)) return false;
  if (existing >= 0) ::fchmod(temp.fd(), mode);
  if (!temp.writeAll(contents) || !temp.flushAndClose()) return false;
  if (::rename(temp.path().c_str(), path.c_str()) != 0) return false;
  temp.keep();
  return true;
}
