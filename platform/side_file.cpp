/*
 * Opens a file by name relative to a directory descriptor, judges it by fstat on the descriptor it
 * got, and reads it with a bounded buffer. The checks and the read share one open file, so a name
 * that changes hands in between cannot swap what is read. The SideFileOpen carries the state,
 * identity and size that the later steps rely on.
 */
#include "platform/side_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/retry_on_interrupt.h"

namespace {

constexpr std::size_t kReadStep = 64 * 1024;

bool ownerAllowed(uid_t owner, const SideFileRule& rule) {
  return rule.anyOwner || owner == ::geteuid() ||
         (rule.allowOtherOwner && owner == rule.otherOwner);
}

}  // namespace

SideFileOpen openSideFile(int directory, const std::string& name, const SideFileRule& rule,
                          SideFileAccess access, mode_t createMode) {
  SideFileOpen result;
  const int flags =
      (access == SideFileAccess::read ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  bool created = false;
  int fd = -1;
  const bool create = createMode != kDoNotCreate;
  if (create) {
    // O_EXCL tells a file made here from one that was already there: only the former gets its mode
    // set below, and EEXIST falls back to a plain open.
    fd = ::openat(directory, name.c_str(), flags | O_CREAT | O_EXCL, createMode);
    created = fd >= 0;
  }
  if (fd < 0 && (!create || errno == EEXIST)) fd = ::openat(directory, name.c_str(), flags);
  if (fd < 0) {
    result.state = errno == ENOENT ? SideFileState::missing : SideFileState::refused;
    return result;
  }
  Descriptor file(fd);
  result.state = SideFileState::refused;
  // The umask must not narrow who may open a new lock file.
  if (created && ::fchmod(fd, createMode) != 0) return result;
  struct stat status = {};
  if (::fstat(fd, &status) != 0) return result;
  // Filled in before the checks, so a refused file still shows its identity, owner, mode and size.
  result.identity = {true, status.st_dev, status.st_ino, status.st_uid == ::geteuid()};
  result.owner = status.st_uid;
  result.mode = status.st_mode & 07777;
  result.size = static_cast<std::size_t>(status.st_size);
  // A link count of 0, from a file removed since it was opened, is refused like a second name.
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || !ownerAllowed(status.st_uid, rule) ||
      status.st_size < 0 || result.size > rule.maxBytes) {
    return result;
  }
  result.state = SideFileState::opened;
  result.file = std::move(file);
  return result;
}

bool stillNamed(int directory, const std::string& name, const SideFileOpen& file) {
  struct stat status = {};
  // A link that took the name is compared as itself, not as its target.
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return sameFile({true, status.st_dev, status.st_ino, status.st_uid == ::geteuid()},
                  file.identity);
}

FileRead readOpenedSideFile(const SideFileOpen& file, std::size_t maxBytes) {
  FileRead result;
  result.outcome = FileReadOutcome::failed;
  result.identity = file.identity;
  // The offset belongs to the descriptor and moves with each read or write, so a second read must
  // first go back to 0.
  if (file.state != SideFileState::opened || ::lseek(file.file.fd(), 0, SEEK_SET) != 0) {
    return result;
  }
  // One byte more than the most allowed tells a file that has grown too large.
  const std::size_t limit = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
  // The spare byte lets the end of an unchanged file show without a resize: 5 bytes under a cap of
  // 64 get a buffer of 6, the first read can take 5 and the next gives 0.
  std::string bytes(file.size < maxBytes ? file.size + 1 : limit, '\0');
  std::size_t have = 0;
  for (;;) {
    // A full buffer means the file has grown since fstat. It is extended by at most kReadStep and
    // never past limit.
    if (have == bytes.size()) {
      if (have > maxBytes) return result;
      const std::size_t room = limit - have;
      bytes.resize(have + (room < kReadStep ? room : kReadStep));
    }
    const ssize_t got = retryOnInterrupt(
        [&] { return fileReadCall(file.file.fd(), &bytes[have], bytes.size() - have); });
    if (got < 0) return result;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  if (have > maxBytes) return result;
  bytes.resize(have);
  result.bytes = std::move(bytes);
  result.outcome = FileReadOutcome::whole;
  return result;
}

FileRead readSideFileAt(int directory, const std::string& name, std::size_t maxBytes) {
  SideFileRule rule;
  rule.maxBytes = maxBytes;
  const SideFileOpen file = openSideFile(directory, name, rule);
  // A refused file goes on to readOpenedSideFile, which fails it by its state before any read.
  if (file.state == SideFileState::missing) return FileRead();
  return readOpenedSideFile(file, maxBytes);
}

std::string userSideFileName(const std::string& name, const char* suffix) {
  return name + "." + std::to_string(::geteuid()) + suffix;
}
