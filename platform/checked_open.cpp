/*
 * Opens a file first and judges it afterwards, so that the verdict is about the very file whose
 * descriptor is returned. One judge, refusal, serves both entry points: openChecked hands it
 * fstat's answer, presentAndTrusted lstat's. A refused descriptor is closed before -1 goes back.
 */
#include "platform/checked_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_status.h"
#include "platform/retry_on_interrupt.h"

namespace {

// 0 when a file of this status is what `rule` asks, else the errno that says why not.
int refusal(const struct stat& status, int flags, const CheckedFileRule& rule) {
  // Matters for presentAndTrusted, whose lstat reports the link itself; in openChecked O_NOFOLLOW
  // makes the open fail with ELOOP first.
  if (S_ISLNK(status.st_mode)) return ELOOP;
  const bool readOnly = (flags & O_ACCMODE) == O_RDONLY && (flags & O_CREAT) == 0;
  if (S_ISDIR(status.st_mode)) return rule.directoryToo && readOnly ? 0 : EINVAL;
  if (S_ISCHR(status.st_mode)) return rule.deviceToo && readOnly ? 0 : EINVAL;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  if (rule.oneLink && status.st_nlink != 1) return EMLINK;
  return rule.trustedBeside.empty() || ownerTrustedBeside(status.st_uid, rule.trustedBeside)
             ? 0
             : EACCES;
}

}  // namespace

int openChecked(const char* path, int flags, mode_t mode, const CheckedFileRule& rule) {
  const int fd = retryOnInterrupt(
      [&] { return ::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode); });
  if (fd < 0) return -1;
  struct stat status = {};
  const int why = ::fstat(fd, &status) != 0 ? errno : refusal(status, flags, rule);
  if (why == 0) return fd;
  ::close(fd);
  // Set after the close, which may overwrite errno.
  errno = why;
  return -1;
}

bool presentAndTrusted(const char* path, const CheckedFileRule& rule) {
  struct stat status = {};
  return ::lstat(path, &status) == 0 && refusal(status, O_RDONLY, rule) == 0;
}
