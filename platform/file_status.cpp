#include "platform/file_status.h"

#include <sys/stat.h>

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
