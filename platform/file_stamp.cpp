#include "platform/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_replace.h"
#include "platform/retry_on_interrupt.h"

namespace {

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Writes all of `bytes` at the file's offset; false on any failure.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote =
        retryOnInterrupt([&] { return fileWriteCall(fd, bytes.data(), bytes.size()); });
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

bool operator==(const FileStamp& a, const FileStamp& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}

bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }

FileStamp fileStampAt(int directory, const std::string& name) {
  struct stat status = {};
  FileStamp stamp;
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return stamp;
  stamp.exists = true;
  stamp.device = static_cast<std::uint64_t>(status.st_dev);
  stamp.inode = static_cast<std::uint64_t>(status.st_ino);
  stamp.size = static_cast<std::int64_t>(status.st_size);
  stamp.modifiedNs = nanoseconds(status.st_mtim);
  stamp.changedNs = nanoseconds(status.st_ctim);
  return stamp;
}

bool appendToSideFile(const SideFileOpen& file, std::string_view bytes) {
  if (file.state != SideFileState::opened) return false;
  const int fd = file.file.fd();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0) return false;
  const ssize_t wrote =
      retryOnInterrupt([&] { return fileWriteCall(fd, bytes.data(), bytes.size()); });
  if (wrote == static_cast<ssize_t>(bytes.size())) return true;
  // A cut piece would run into the next one: the file ends before it again.
  if (wrote > 0) {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    // Should the cut fail too, the failed append is still told: its caller
    // keeps the run's word some other way.
    if (end >= wrote && ::ftruncate(fd, end - wrote) != 0) return false;
  }
  return false;
}

bool rewriteSideFile(const SideFileOpen& file, std::string_view bytes) {
  if (file.state != SideFileState::opened) return false;
  const int fd = file.file.fd();
  // Written over the old bytes, then cut to length: emptying the file first
  // would free its block and take a new one each time.
  return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, bytes) &&
         ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}
