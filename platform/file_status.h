#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

// What a path names, symlinks followed as opening it follows them.
struct PathStatus {
  bool exists = false;
  bool regular = false;
  // Its owner's write bit: a file without it is never written, not even by
  // root, who could.
  bool ownerMayWrite = false;
  std::uint64_t size = 0;
};

PathStatus pathStatus(const std::string& path);

// Whether `path` itself is a symbolic link.
bool isSymbolicLink(const std::string& path);

// Up to `bytes` bytes from the start of a regular file, symlinks followed as
// opening it follows them; fewer where the file is shorter, none where it
// cannot be read or is no regular file.
std::string fileHead(const std::string& path, std::size_t bytes);

// Whether this process, by its effective user and groups, may write the file.
bool mayWrite(const std::string& path);

// Whether `user` may write a file of this status, as the kernel decides:
// by the owner's bits for its owner, the group's for a member, else the others'.
bool userMayWrite(uid_t user, const struct stat& file);

// Whether a file of `owner` beside `reference` may be trusted: it is this
// process's user's or root's, or `reference` names a file of that owner's or
// one whose mode and group let that owner write it.
bool ownerTrustedBeside(uid_t owner, const std::string& reference);

// Whether `path` names nothing, or a regular file (not a link) whose owner
// ownerTrustedBeside trusts.
bool absentOrTrustedBeside(const std::string& path, const std::string& reference);

// The write bits of `mode`, and each read bit only where the same class may
// write (0644 gives 0600, 0664 gives 0660, 0666 gives 0666).
mode_t readableByWritersOnly(mode_t mode);

// The process's umask, read without changing it.
mode_t currentUmask();

// Makes `path` an empty file of readableByWritersOnly(`mode`), read and
// written by its maker in any case. True also when the file already exists.
bool createForWriters(const std::string& path, mode_t mode);
