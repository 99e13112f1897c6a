#include "platform/file_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Symlinks followed before a path is taken as it stands, as the kernel does.
constexpr int kMaxLinksFollowed = 40;
constexpr mode_t kNewDirectoryMode = 0700;

// Whether a link in the directory of `link` can only have been put there by
// this user or root: the directory is theirs and no one else may write it.
// Anywhere else another user could have made the link, or swapped it since.
bool linkTrusted(const std::string& link) {
  struct stat directory = {};
  if (::stat(directoryOf(link).c_str(), &directory) != 0) return false;
  const bool owner = directory.st_uid == ::geteuid() || directory.st_uid == 0;
  return owner && (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// O_PATH needs no read permission on the directory, so one that can be written but not listed
// works too.
int openDirectory(const std::string& path) {
  return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Makes `path` and its missing parents, each with mode 0700.
void makeDirectories(const std::string& path) {
  // The search starts at 1 to pass over a leading slash: "/a/b" makes "/a", then "/a/b".
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), kNewDirectoryMode) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

}  // namespace

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int followed = 0; followed < kMaxLinksFollowed; ++followed) {
    struct stat status = {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    if (!linkTrusted(current)) return current;
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), &target[0], target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return current;
    target.resize(static_cast<std::size_t>(length));
    current = target[0] == '/' ? target : directoryOf(current) + "/" + target;
  }
  return current;
}

std::string resolvedPath(const std::string& path) {
  const std::string target = followLinks(path);
  char* directory = ::realpath(directoryOf(target).c_str(), nullptr);
  if (directory == nullptr) return target;
  const std::string real(directory);
  std::free(directory);
  return (real == "/" ? real : real + "/") + fileNameOf(target);
}

FilePlace::FilePlace(const std::string& path) {
  const std::string target = followLinks(path);
  directoryPath_ = directoryOf(target);
  name_ = fileNameOf(target);
  directory_ = Descriptor(openDirectory(directoryPath_));
}

bool FilePlace::open(bool create) {
  if (isOpen()) return true;
  if (create) makeDirectories(directoryPath_);
  directory_ = Descriptor(openDirectory(directoryPath_));
  return isOpen();
}

std::string FilePlace::path() const {
  // The root already ends in a slash; adding another would give "//name".
  return directoryPath_ == "/" ? "/" + name_ : directoryPath_ + "/" + name_;
}
