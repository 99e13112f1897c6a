#pragma once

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
