#pragma once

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
