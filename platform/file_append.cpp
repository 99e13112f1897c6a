/*
 * Appends in a loop until all bytes are written, then flushes; the Descriptor closes the file on
 * every return.
 */
#include "platform/file_append.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor.h"

namespace {

constexpr mode_t kNewFileMode = 0666;

}  // namespace

bool appendToFile(const std::string& path, const std::string& bytes) {
  const Descriptor file(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode));
  if (file.fd() < 0) return false;
  std::size_t written = 0;
  // One write may take just part of the bytes, so the next starts after those written. An
  // interrupted call is repeated.
  while (written < bytes.size()) {
    const ssize_t step = ::write(file.fd(), bytes.data() + written, bytes.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) return false;
    written += static_cast<std::size_t>(step);
  }
  return ::fsync(file.fd()) == 0;
}

// A file already gone counts as removed.
bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }
