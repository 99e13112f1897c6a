/*
 * Finds the user's state directory and judges paths by owner and permissions, asking the system
 * afresh on each call and always as the effective user. For a missing path, stateDirectoryRefusal
 * calls itself on the parent, so an existing directory further up can decide.
 */
#include "platform/state_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr const char* kStateUnderHome = "/.local/state";

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

bool entryExists(const std::string& path) {
  struct stat status = {};
  // lstat looks at the link itself; stat would fail on a dangling one.
  return ::lstat(path.c_str(), &status) == 0;
}

bool othersAndNotWritable(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0 && status.st_uid != ::geteuid() &&
         ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

bool canCreateIn(const std::string& directory) {
  return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string userStateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // An empty or relative value counts as unset, and the next source is tried.
  if (isAbsolute(state)) return state;
  const char* home = std::getenv("HOME");
  if (isAbsolute(home)) return std::string(home) + kStateUnderHome;
  const passwd* user = ::getpwuid(::geteuid());
  if (user != nullptr && isAbsolute(user->pw_dir))
    return std::string(user->pw_dir) + kStateUnderHome;
  return std::string();
}

std::string stateDirectoryRefusal(const std::string& directory) {
  struct stat status = {};
  if (::stat(directory.c_str(), &status) != 0) {
    if (errno != ENOENT) return "cannot be looked at";
    // Made by the program, it is this user's; the directory it is made in
    // must be too, or its owner could put something else in its place.
    const std::size_t slash = directory.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return std::string();
    const std::string parent = directory.substr(0, slash);
    const std::string why = stateDirectoryRefusal(parent);
    // A reason that already names its directory passes up unchanged: for /a/b/c with only /a
    // present and group-writable, both levels answer "would be made in /a, which may be written by
    // others".
    return why.empty() || why.rfind("would be made in ", 0) == 0
               ? why
               : "would be made in " + parent + ", which " + why;
  }
  if (!S_ISDIR(status.st_mode)) return "is no directory";
  if (status.st_uid != ::geteuid()) return "belongs to user " + std::to_string(status.st_uid);
  // Mode 0755 passes; 01777 is refused, as the sticky bit makes no difference here.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be written by others";
  return std::string();
}
