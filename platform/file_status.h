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

// Up to `bytes` bytes from the start of a regular file, symlinks followed as
// opening it follows them; fewer where the file is shorter, none where it
// cannot be read or is no regular file.
std::string fileHead(const std::string& path, std::size_t bytes);

// Whether this process, by its effective user and groups, may write the file.
bool mayWrite(const std::string& path);

// Whether `user` may write a file of this status, as the kernel decides:
// by the owner's bits for its owner, the group's for a member, else the others'.
bool userMayWrite(uid_t user, const struct stat& file);

// Whether `path` names nothing, or a regular file (not a link) that a user
// who may write `reference` made: this process's user, root, the owner of
// `reference`, or a user whom its mode and group let write it.
bool absentOrTrustedBeside(const std::string& path, const std::string& reference);
