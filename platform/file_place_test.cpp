/*
 * Checks when followLinks goes through a symlink and when it hands the link back unchanged. A
 * table varies the mode and owner of the directory that holds one link; a chain of two links in
 * two directories then shows that the rule is applied anew at every step.
 */
#include "platform/file_place.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(FollowLinks, FollowsALinkOnlyWhereNoOneElseMayWriteItsDirectory) {
  TempDir dir;
  TempDir elsewhere;
  // Never created: followLinks stops at a name that lstat cannot find and returns it, so the bare
  // path is enough to compare.
  const std::string target = elsewhere.file("playlists");
  const struct {
    const char* name;
    mode_t mode;
    bool root;  // the directory given to another user, which only root can do
    bool followed;
  } cases[] = {
      {"this user's own directory", 0700, false, true},
      {"this user's directory others may read", 0755, false, true},
      {"a directory the group may write", 0770, false, false},
      {"a group-shared directory", 02775, false, false},
      {"a directory all may write", 0777, false, false},
      {"a sticky directory all may write", 01777, false, false},
      {"a directory others may only write and enter", 0333, false, false},
      {"another user's directory", 0755, true, false},
  };
  for (const auto& c : cases) {
    if (c.root && ::geteuid() != 0) continue;
    const std::string link = dir.file("playlists");
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << c.name;
    ASSERT_EQ(::chmod(dir.path().c_str(), c.mode), 0) << c.name;
    if (c.root) {
      ASSERT_EQ(::chown(dir.path().c_str(), 54321, 54321), 0) << c.name;
    }
    // The write bits for group and others decide: 0755 has neither and is followed, while 02775
    // has the group's and 01777 both, sticky bit or not.
    EXPECT_EQ(followLinks(link), c.followed ? target : link) << c.name;
    // Handed back to root so that a later case would depend on its mode alone.
    if (c.root) {
      ASSERT_EQ(::chown(dir.path().c_str(), 0, 0), 0) << c.name;
    }
  }
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  // A chain is followed link by link, each by the rule of its own directory.
  const std::string second = elsewhere.file("second");
  ASSERT_EQ(::symlink(target.c_str(), second.c_str()), 0);
  const std::string first = dir.file("first");
  ASSERT_EQ(::symlink(second.c_str(), first.c_str()), 0);
  EXPECT_EQ(followLinks(first), target);
  ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0777), 0);
  // The first link's directory is still 0700, so that step is taken; the second link lies in one
  // now 0777, so the walk ends on it.
  EXPECT_EQ(followLinks(first), second);
  ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0700), 0);
}

}  // namespace
