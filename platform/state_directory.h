#pragma once

#include <string>

// Whether anything, a dangling symlink included, has the name `path`.
bool entryExists(const std::string& path);

// Whether `path` names a file (its links followed) of another user that this
// process may not write.
bool othersAndNotWritable(const std::string& path);

// Whether this process may make a new file in `directory`.
bool canCreateIn(const std::string& directory);

// The user's directory for state that programs keep between runs:
// $XDG_STATE_HOME when it is an absolute path, else $HOME/.local/state, else
// the home directory of the user's password entry followed by .local/state.
// Empty when none is known.
std::string userStateDirectory();

// Why `directory` may not hold this user's state, or empty where it may: a
// directory missing (the program makes it, with mode 0700) or one of this
// process's user's own that no one else may write. Anything else ("belongs
// to user 1000", "may be written by others", "is no directory") could be read or
// swapped by someone else, also for root in another user's environment.
std::string stateDirectoryRefusal(const std::string& directory);
