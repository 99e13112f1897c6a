/*
 * Answers questions about files by path or by stat result, and makes new files whose read access
 * follows their write access. The trust checks build on each other: absentOrTrustedBeside looks at
 * the entry itself, ownerTrustedBeside weighs its owner against a reference file, and userMayWrite
 * applies the mode bits, asking inGroup about membership. Nothing is cached, so an answer holds
 * for the moment of the call.
 */
#include "platform/file_status.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/descriptor.h"
#include "platform/retry_on_interrupt.h"

PathStatus pathStatus(const std::string& path) {
  struct stat status = {};
  PathStatus result;
  // Any failure reads as not existing, a dangling link or an unsearchable directory included.
  if (::stat(path.c_str(), &status) != 0) return result;
  result.exists = true;
  result.regular = S_ISREG(status.st_mode);
  result.ownerMayWrite = (status.st_mode & S_IWUSR) != 0;
  result.size = static_cast<std::uint64_t>(status.st_size);
  return result;
}

bool isSymbolicLink(const std::string& path) {
  struct stat status = {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::string fileHead(const std::string& path, std::size_t bytes) {
  // Without blocking, so that a FIFO in the file's place never holds a run up.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status = {};
  // The check is made on the open descriptor, so the file found regular is the one read, even if
  // the path is renamed over meanwhile.
  if (file.fd() < 0 || ::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  std::string head(bytes, '\0');
  const ssize_t read =
      retryOnInterrupt([&] { return ::pread(file.fd(), head.data(), head.size(), 0); });
  head.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return head;
}

bool mayWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

namespace {

constexpr std::size_t kPasswdBufferBytes = 16384;

// Whether `user` is a member of `group`, by the user's password and group
// entries; false for a user without a password entry.
bool inGroup(uid_t user, gid_t group) {
  passwd entry = {};
  passwd* found = nullptr;
  std::vector<char> buffer(kPasswdBufferBytes);
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return false;
  }
  if (entry.pw_gid == group) return true;
  // With no room for groups, this first call just sets count to the number needed.
  int count = 0;
  ::getgrouplist(entry.pw_name, entry.pw_gid, nullptr, &count);
  std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 1));
  count = static_cast<int>(groups.size());
  if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return false;
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  }
  return false;
}

// Whether `user` may write a file of this status, as the kernel decides:
// by the owner's bits for its owner, the group's for a member, else the others'.
}  // namespace

bool userMayWrite(uid_t user, const struct stat& file) {
  if (user == 0) return true;
  // The first class that matches decides: with mode 0060 the owner is refused, even as a member of
  // the group.
  if (user == file.st_uid) return (file.st_mode & S_IWUSR) != 0;
  if (inGroup(user, file.st_gid)) return (file.st_mode & S_IWGRP) != 0;
  return (file.st_mode & S_IWOTH) != 0;
}

bool ownerTrustedBeside(uid_t owner, const std::string& reference) {
  if (owner == ::geteuid() || owner == 0) return true;
  struct stat file = {};
  return ::stat(reference.c_str(), &file) == 0 &&
         (owner == file.st_uid || userMayWrite(owner, file));
}

bool absentOrTrustedBeside(const std::string& path, const std::string& reference) {
  struct stat entry = {};
  // Failures other than ENOENT leave it unknown what is there, so they count as untrusted.
  if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT;
  return S_ISREG(entry.st_mode) && ownerTrustedBeside(entry.st_uid, reference);
}

mode_t readableByWritersOnly(mode_t mode) {
  const mode_t write = mode & 0222;
  // Each write bit shifted left by one is the read bit of its class: 0664 leaves 0220, which adds
  // 0440 and gives 0660.
  return write | (write << 1);
}

mode_t currentUmask() {
  // umask can be read only by setting it, so the old value is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool createForWriters(const std::string& path, mode_t mode) {
  const Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               S_IRUSR | S_IWUSR));
  if (file.fd() < 0) return errno == EEXIST;
  // The file starts with owner access at most and is widened here, since fchmod, unlike open,
  // ignores the umask.
  return ::fchmod(file.fd(), readableByWritersOnly(mode) | S_IRUSR | S_IWUSR) == 0;
}
