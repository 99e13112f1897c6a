#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// How far a whole-file read came.
enum class FileReadOutcome {
  whole,    // every byte up to the end of the file was read
  missing,  // there is no file of that name (ENOENT)
  failed,   // the file exists but is no regular file, or opening or reading it failed
};

struct FileRead {
  FileReadOutcome outcome = FileReadOutcome::missing;
  std::string bytes;  // what was read, also the part before a failure
};

// Reads the regular file at `path` (symlinks followed) to its end. It is
// opened without blocking, so a FIFO or a device never holds the program up:
// anything that is not a regular file counts as failed, without a byte read.
// The bytes cost little more memory than the file's size.
FileRead readWholeFile(const std::string& path);

// Whether anything, of any kind, has the name `path` (a dangling symlink
// counts).
bool pathExists(const std::string& path);

// The read(2) that readWholeFile calls, so that a test can make a read fail
// part-way; nothing else changes it.
extern ssize_t (*fileReadCall)(int fd, void* buffer, std::size_t size);
