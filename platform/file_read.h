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

// Which file a name stood for when it was read: a name that later stands for
// another file (replaced, or swapped for a symlink) shows a different identity.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool ownedByThisProcess = false;  // its owner is this process's effective user
};

bool sameFile(const FileIdentity& a, const FileIdentity& b);

struct FileRead {
  FileReadOutcome outcome = FileReadOutcome::missing;
  std::string bytes;  // what was read, also the part before a failure
  FileIdentity identity;
};

// Reads the regular file `name` in the open directory `directory` to its
// end. A symlink in the file's place is not followed: it counts as failed. The
// file is opened without blocking, so a FIFO or a device never holds the
// program up: anything that is not a regular file counts as failed, without a
// byte read. The bytes cost little more memory than the file's size.
FileRead readFileAt(int directory, const std::string& name);

// The read(2) that readFileAt calls, so that a test can make a read fail
// part-way; nothing else changes it.
extern ssize_t (*fileReadCall)(int fd, void* buffer, std::size_t size);
