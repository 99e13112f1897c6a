#include "platform/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor.h"
#include "platform/retry_on_interrupt.h"

PathStatus pathStatus(const std::string& path) {
  struct stat status = {};
  PathStatus result;
  if (::stat(path.c_str(), &status) != 0) return result;
  result.exists = true;
  result.regular = S_ISREG(status.st_mode);
  result.ownerMayWrite = (status.st_mode & S_IWUSR) != 0;
  result.size = static_cast<std::uint64_t>(status.st_size);
  return result;
}

std::string fileHead(const std::string& path, std::size_t bytes) {
  // Without blocking, so that a FIFO in the file's place never holds a run up.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status = {};
  if (file.fd() < 0 || ::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  std::string head(bytes, '\0');
  const ssize_t read =
      retryOnInterrupt([&] { return ::pread(file.fd(), head.data(), head.size(), 0); });
  head.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return head;
}

bool mayWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}
