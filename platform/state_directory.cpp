/*
 * Answers questions about paths from the file system at the moment of the call, and picks the
 * state directory from the environment before the password database. Nothing is created or
 * remembered here.
 */
#include "platform/state_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr const char* kStateUnderHome = "/.local/state";

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

bool entryExists(const std::string& path) {
  struct stat status = {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool othersAndNotWritable(const std::string& path) {
  struct stat status = {};
  // AT_EACCESS checks with the effective ids, matching the owner comparison by geteuid; plain
  // access rules would use the real ones.
  return ::stat(path.c_str(), &status) == 0 && status.st_uid != ::geteuid() &&
         ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

bool canCreateIn(const std::string& directory) {
  return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string userStateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // An unset, empty or relative value is passed over, and the next source is tried.
  if (isAbsolute(state)) return state;
  const char* home = std::getenv("HOME");
  if (isAbsolute(home)) return std::string(home) + kStateUnderHome;
  const passwd* user = ::getpwuid(::geteuid());
  if (user != nullptr && isAbsolute(user->pw_dir))
    return std::string(user->pw_dir) + kStateUnderHome;
  return std::string();
}
