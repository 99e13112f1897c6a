#pragma once
// Files that lie beside a store or a history (pending songs, locks,
// temporary files) in a directory that other users may write too. Such a
// file is opened without following a link and without blocking, and it is
// used only once fstat shows it is what it should be: anything else is
// skipped unread, so that a planted link, FIFO, device or huge sparse file
// costs a run nothing.

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/descriptor.h"
#include "platform/file_read.h"

enum class SideFileAccess {
  read,
  readWrite,
};

// What a side file must be to be used.
struct SideFileRule {
  // The most bytes it may hold.
  std::size_t maxBytes = 0;
  // Its owner: this process's effective user, or `otherOwner` too where that
  // is set (the owner of the store a lock file serves).
  bool allowOtherOwner = false;
  uid_t otherOwner = 0;
  // Any owner: the caller judges the owner itself (SideFileOpen::owner).
  bool anyOwner = false;
};

enum class SideFileState {
  opened,   // open, and it is what the rule asks for
  missing,  // no file of that name
  refused,  // a link, not a regular file, another's, linked twice, too large, or unreadable
};

struct SideFileOpen {
  SideFileState state = SideFileState::missing;
  Descriptor file;  // open only when opened
  FileIdentity identity;
  uid_t owner = 0;
  mode_t mode = 0;  // the permission bits
  std::size_t size = 0;
};

// Opens the side file `name` in the open directory `directory` with
// O_NOFOLLOW|O_NONBLOCK and keeps it open only when fstat shows a regular
// file with one link, owned as `rule` allows, of at most rule.maxBytes bytes.
// With a `createMode` other than kDoNotCreate a missing file is made with that
// mode (the umask does not apply: the mode is set on the new file).
constexpr mode_t kDoNotCreate = static_cast<mode_t>(-1);
SideFileOpen openSideFile(int directory, const std::string& name, const SideFileRule& rule,
                          SideFileAccess access = SideFileAccess::read,
                          mode_t createMode = kDoNotCreate);

// Whether the name `name` in `directory` still stands for the open file: a
// side file that was removed or replaced meanwhile shows false.
bool stillNamed(int directory, const std::string& name, const SideFileOpen& file);

// Reads an opened side file from its start, to its end: failed, with nothing
// kept, where it has grown beyond `maxBytes` or a read fails.
FileRead readOpenedSideFile(const SideFileOpen& file, std::size_t maxBytes);

// Opens the side file as openSideFile does, for reading, this process's user
// as its owner, and reads it whole. Missing where there is none; failed,
// without a byte read, where it is refused.
FileRead readSideFileAt(int directory, const std::string& name, std::size_t maxBytes);

// The side file of this process's user: "<name>.<uid><suffix>", one name per
// user, so that a directory that cannot be listed still finds it.
std::string userSideFileName(const std::string& name, const char* suffix);
