#pragma once
// What a file looks like from outside, cheaply: which file a name stands
// for, how long it is and when it last changed. A write, a file renamed over
// it, a restore from a backup or an edit by hand all change one of them; the
// change time cannot be set back by hand at all.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/side_file.h"

struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
};

bool operator==(const FileStamp& a, const FileStamp& b);
bool operator!=(const FileStamp& a, const FileStamp& b);

// The stamp of `name` in the open directory `directory`, a symlink taken as
// itself; not existing when there is no such name or it cannot be looked at.
FileStamp fileStampAt(int directory, const std::string& name);

// Adds `bytes` at the end of an opened side file in one write, which other
// processes' appends cannot split. False when it did not go out whole; what
// went out of it is then cut off again.
bool appendToSideFile(const SideFileOpen& file, std::string_view bytes);

// Makes an opened side file hold exactly `bytes`. A reader meanwhile, or
// after a write that failed, may see a part of them followed by what the
// file held before, so the bytes must tell whether they are whole.
bool rewriteSideFile(const SideFileOpen& file, std::string_view bytes);
