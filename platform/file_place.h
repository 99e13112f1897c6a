#pragma once

#include <string>

#include "platform/descriptor.h"

// Where a file lies: the directory that holds it, opened once, and the file's
// name in it. Every later look-up, write and rename goes through that open
// directory, so a symlink swapped into the path afterwards redirects nothing.
class FilePlace {
 public:
  // Follows the symlinks of `path` once (followLinks) and opens the directory
  // that holds the file they finally name, if it exists.
  explicit FilePlace(const std::string& path);

  // The directory could be opened.
  bool isOpen() const { return directory_.fd() >= 0; }
  // Opens the directory where it did not exist at first; with `create`,
  // makes it and any missing parents first, with mode 0700. True when open.
  bool open(bool create);

  // The open directory (for look-ups only, not for reading), or -1.
  int directory() const { return directory_.fd(); }
  const std::string& name() const { return name_; }
  // The file's path as resolved, for messages.
  std::string path() const;

 private:
  std::string directoryPath_;
  std::string name_;
  Descriptor directory_;
};

// The path that `path` finally names once every symlink in its last element
// is followed (at most 40); `path` itself when it is no symlink or missing.
// A link is followed only where the directory that holds it belongs to this
// process's user or root and no one else may write it (the rule of the
// kernel's protected_symlinks for sticky directories, for every directory);
// any other link is taken as the file itself, which no open follows.
std::string followLinks(const std::string& path);

// `path` with its last element's links followed as followLinks follows them
// and the links of its directory resolved, so that opening it follows no
// link: the last element is a link still only where followLinks left one.
std::string resolvedPath(const std::string& path);

// The directory part of `path`: "." for a bare name.
std::string directoryOf(const std::string& path);

// The last element of `path`.
std::string fileNameOf(const std::string& path);
