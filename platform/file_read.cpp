#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/descriptor.h"
#include "platform/retry_on_interrupt.h"

ssize_t (*fileReadCall)(int fd, void* buffer, std::size_t size) = ::read;

namespace {

// Room beyond the size the file had when it was opened, and the step by
// which a file that grows meanwhile is read.
constexpr std::size_t kGrowthChunk = 64 * 1024;

FileRead readOpened(const Descriptor& file) {
  FileRead result;
  if (file.fd() < 0) {
    result.outcome = errno == ENOENT ? FileReadOutcome::missing : FileReadOutcome::failed;
    return result;
  }
  result.outcome = FileReadOutcome::failed;
  struct stat status = {};
  if (::fstat(file.fd(), &status) != 0) return result;
  result.identity = {true, status.st_dev, status.st_ino, status.st_uid == ::geteuid()};
  if (!S_ISREG(status.st_mode)) return result;

  // Sized once for the file as it is and a little more, so that neither
  // finding its end nor a few appended bytes copy a large file.
  std::size_t capacity = static_cast<std::size_t>(status.st_size) + kGrowthChunk;
  std::size_t have = 0;
  result.bytes.resize(capacity);
  for (;;) {
    if (have == capacity) {
      capacity += std::max(kGrowthChunk, capacity / 2);
      result.bytes.resize(capacity);
    }
    const ssize_t got = retryOnInterrupt(
        [&] { return fileReadCall(file.fd(), &result.bytes[have], capacity - have); });
    if (got <= 0) {
      result.bytes.resize(have);
      if (got == 0) result.outcome = FileReadOutcome::whole;
      return result;
    }
    have += static_cast<std::size_t>(got);
  }
}

}  // namespace

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.exists == b.exists && (!a.exists || (a.device == b.device && a.inode == b.inode));
}

FileRead readFileAt(int directory, const std::string& name) {
  return readOpened(Descriptor(
      ::openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)));
}
