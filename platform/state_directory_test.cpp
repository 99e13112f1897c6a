/*
 * Checks the exact text stateDirectoryRefusal gives for real entries in a temporary directory:
 * first a table of cases that share one path, then a path with two missing levels.
 */
#include "platform/state_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

TEST(StateDirectory, OnlyThisUsersOwnThatNoOneElseMayWriteIsUsed) {
  TempDir dir;
  const std::string state = dir.file("state");
  const struct {
    const char* name;
    mode_t mode;          // 0: no such directory; 1: a file in its place
    uid_t owner;          // another user's only where the test is root
    const char* refusal;  // empty: used
  } cases[] = {
      {"this user's own", 0700, ::geteuid(), ""},
      {"this user's own, readable by all", 0755, ::geteuid(), ""},
      {"missing, to be made in this user's own", 0, ::geteuid(), ""},
      {"one the group may write", 02775, ::geteuid(), "may be written by others"},
      {"one all may write", 01777, ::geteuid(), "may be written by others"},
      {"a file in its place", 1, ::geteuid(), "is no directory"},
      {"another user's, whoever runs", 0700, 54321, "belongs to user 54321"},
  };
  // What the case before left is removed first: rmdir takes a directory, unlink a file, and the
  // call that does not fit fails without effect.
  for (const auto& c : cases) {
    if (c.owner != ::geteuid() && ::geteuid() != 0) continue;
    ::rmdir(state.c_str());
    ::unlink(state.c_str());
    if (c.mode == 1) {
      writeFile(state, "");
    } else if (c.mode != 0) {
      ASSERT_EQ(::mkdir(state.c_str(), 0700), 0) << c.name;
      // The umask can take bits from mkdir's mode, so chmod sets the exact ones.
      ASSERT_EQ(::chmod(state.c_str(), c.mode), 0) << c.name;
      ASSERT_EQ(::chown(state.c_str(), c.owner, c.owner), 0) << c.name;
    }
    // In the missing case the verdict is that of the temporary directory itself.
    EXPECT_EQ(stateDirectoryRefusal(state), c.refusal) << c.name;
  }
  // A missing one is judged by the directory it would be made in.
  ::rmdir(state.c_str());
  ::unlink(state.c_str());
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  // Neither the last name nor its parent exists, so the reason comes up through two calls and must
  // still carry its prefix only once.
  EXPECT_EQ(stateDirectoryRefusal(state + "/VantiroPlaylist"),
            "would be made in " + dir.path() + ", which may be written by others");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
}

}  // namespace
