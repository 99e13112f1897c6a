#pragma once

#include <string>

// Replaces the file at `path` by one holding `contents`, through a temporary
// file in the same directory that is flushed and then renamed over it, so the
// file holds either its old bytes or the new ones, never a mix. An existing
// file that cannot be opened for writing is left as it is. On any failure the
// temporary file is removed and false is returned. A signal that asks the
// program to end is held back until the temporary file is renamed or removed;
// only SIGKILL can leave it behind.
bool replaceFile(const std::string& path, const std::string& contents);

// The name of the temporary file that replaceFile writes for `path` in this
// process.
std::string replacementTempPath(const std::string& path);
