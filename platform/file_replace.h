#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_place.h"
#include "platform/file_read.h"

// What a save gives a file. A replace by rename writes `whole`; a file that
// must be written in place instead (see replaceFileAt) is only ever added to:
// its first `keptLength` bytes stay as they are, anything after them (a cut
// record) is dropped, and `appended` follows them.
struct FileContents {
  std::string whole;
  std::size_t keptLength = 0;
  std::string appended;
};

enum class ReplaceOutcome {
  replaced,    // the file now holds the new content
  failed,      // the file is as it was, or in place at most gained a cut tail
  notTheFile,  // the name no longer stands for the file `expected`; untouched
};

// Gives the file `place` names, which must still be the file `expected`
// (or still be missing where `expected` does not exist), the new content:
// - the content is written to a temporary file beside it, flushed, and
//   renamed over it, so the file holds either its old bytes or the new ones;
//   the directory is flushed after the rename where it can be read;
// - the file's owner, group and permission bits are kept; a new file is made
//   with mode 0666 less the umask;
// - a file with more than one hard link, one owned by someone whose
//   ownership this process cannot give the temporary file, or one in a
//   directory where no temporary file can be made, is written in place
//   instead, by adding only: a kill, a full disk, a failing write or the
//   file-size limit at any byte leaves its old bytes whole;
// - a file that is not a regular file, that this process may not write, or
//   that has no write permission bit at all is left as it is;
// - a symlink in the file's place is never followed.
// Temporary files have names that no other process can predict and are held
// locked while they exist; only a file this call made is ever removed.
// Signals that would end the program are held back while the file is
// written, so only SIGKILL can leave a temporary file behind.
ReplaceOutcome replaceFileAt(const FilePlace& place, const FileIdentity& expected,
                             const FileContents& contents);

// Files beside the one `place` names that belong to it: "<name>.<16 hex
// digits><suffix>".
constexpr const char* kTemporarySuffix = ".tmp";
constexpr const char* kPendingSuffix = ".pending";

// Whether a side file is flushed to the disk before it appears.
enum class SideFileFlush {
  flushed,
  // Only the process's end may lose nothing: for a file that is removed in
  // the same run unless something fails, and flushed then.
  unflushed,
};

// Writes `contents` to a new side file "<name>.<random><suffix>", whole or
// not at all: it appears under that name only once it is complete (and
// flushed, with its directory, unless `flush` says otherwise).
bool writeSideFile(const FilePlace& place, const char* suffix, const std::string& contents,
                   SideFileFlush flush = SideFileFlush::flushed);

// Replaces the side file `name` beside the file of `place` by a new one with
// `contents`, made as a temporary file and renamed over it, whole or not at all.
bool replaceSideFile(const FilePlace& place, const std::string& name, const std::string& contents);

// Writes `appended` to the open file `fd` after its first `keptLength` bytes,
// dropping anything after them, and flushes it. What can be checked before
// anything is written is: the file-size limit, and room on the disk where the
// file system can reserve it. A write that fails part-way is cut back to
// those bytes where possible; a cut tail left by a kill is dropped by the
// next reader. False, with the first `keptLength` bytes untouched, on failure.
bool appendToFile(int fd, std::size_t keptLength, const std::string& appended);

struct SideFile {
  std::string name;
  FileIdentity identity;
  std::string bytes;
};

// The side files with `suffix` that this process's user owns and that can be
// read whole, in name order: another user's could hold anything, so none is
// ever taken in, nor read. A file that is no regular file, has another link
// or holds more than `maxBytes` is skipped unread (see openSideFile). Needs a
// directory that can be read; none otherwise.
std::vector<SideFile> readSideFiles(const FilePlace& place, const char* suffix,
                                    std::size_t maxBytes);

// Removes the side file, if its name still stands for the file read.
void removeSideFile(const FilePlace& place, const SideFile& file);

// Removes the temporary files of `place` that a run of this user which has
// ended left behind: older than `age` and not held by any process. Another
// user's, a link or anything but a regular file is left alone.
void removeStaleTemporaries(const FilePlace& place, std::chrono::seconds age);

// The write(2) that the saves call, so that a test can make a write fail
// part-way; nothing else changes it.
extern ssize_t (*fileWriteCall)(int fd, const void* bytes, std::size_t size);
