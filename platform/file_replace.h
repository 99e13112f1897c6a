#pragma once

#include <string>

// Gives the file at `path` the content `contents`, so that it stays the same
// file to everyone who uses it:
// - a symlink is followed, and its final target gets the content;
// - the content is written to a temporary file beside the target, flushed,
//   and renamed over it, so the file holds either its old bytes or the new
//   ones, never a mix; the directory is flushed after the rename;
// - the target's owner, group and permission bits are kept; a new file is
//   made with mode 0666 less the umask;
// - a target with more than one hard link, one owned by someone whose
//   ownership this process cannot give the temporary file, or one in a
//   directory where no temporary file can be made, is written in place
//   instead: truncated and written, then flushed;
// - a target that is not a regular file, that this process may not write, or
//   that has no write permission bit at all is left as it is.
// The temporary file has a name that no other process can predict; only a
// file this call made is ever removed. Signals that would end the program are
// held back while the temporary file exists or the file is written in place,
// so only SIGKILL can leave a temporary file behind. False on any failure;
// the file is then as it was, except where a write in place failed part-way.
bool replaceFile(const std::string& path, const std::string& contents);

// The path that `path` finally names once every symlink in its last element
// is followed (at most 40); `path` itself when it is no symlink or missing.
std::string followLinks(const std::string& path);

// The directory part of `path`: "." for a bare name.
std::string directoryOf(const std::string& path);
