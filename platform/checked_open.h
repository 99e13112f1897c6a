#pragma once
// Opening a file whose name others may have taken first (a database beside
// the program, and the WAL, WAL index and journal beside it): no link is
// followed, no FIFO, device or lease can hold the open up, and the file is
// kept only once fstat on its descriptor shows it is what it should be.
// Nothing is decided on a name that a later open could see differently.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// What a file must be to be kept open.
struct CheckedFileRule {
  // A directory, opened read-only, is kept too (for a flush of the entries
  // in it); otherwise only a regular file.
  bool directoryToo = false;
  // A character device, opened read-only, is kept too (the system's random
  // source).
  bool deviceToo = false;
  // A regular file must have this one name alone: a hard link to another
  // file of the user's would let writes meant here land there.
  bool oneLink = true;
  // Whose file it may be: this process's user or root, or where
  // `trustedBeside` names a file, also its owner and every user whom its
  // mode and group let write it. Empty: any owner.
  std::string trustedBeside;
};

// open(2) of `path` with `flags` (O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC
// added) and `mode`, keeping the descriptor only when it is what `rule`
// asks. Else -1 with errno set: ELOOP for a link, EINVAL for another kind of
// file, EMLINK for a second name, EACCES for an owner not trusted, or the
// open's own error.
int openChecked(const char* path, int flags, mode_t mode, const CheckedFileRule& rule);

// Whether `path` names, without a link followed, a file that openChecked
// with `rule` would keep.
bool presentAndTrusted(const char* path, const CheckedFileRule& rule);
