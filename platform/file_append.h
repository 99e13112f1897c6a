#pragma once

#include <string>

// Appends `bytes` to the file at `path`, made with mode 0666 less the umask
// when missing, and flushes it. Appenders that may run at once hold a
// FileLock around it. False when not every byte was written.
bool appendToFile(const std::string& path, const std::string& bytes);

// Removes the file at `path`; true also when there is none.
bool removeFile(const std::string& path);
