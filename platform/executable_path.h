#pragma once

#include <string>

// The full path of the running program's file, with symlinks resolved, so that
// a program started through a link or from another directory names its real
// file. Empty when the system cannot tell.
std::string runningExecutablePath();

// The text that the symbolic link at `path` holds, however long; empty when
// `path` is no symbolic link or cannot be read.
std::string symlinkTarget(const std::string& path);
