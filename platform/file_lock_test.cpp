#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

TEST(FileLock, OneHolderAtATimeAndTheWaitIsBounded) {
  TempDir dir;
  TempDir elsewhere;
  writeFile(elsewhere.file("target"), "x");
  ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), dir.file("link").c_str()), 0);
  {
    const FileLock first(elsewhere.file("target"), milliseconds(0));
    ASSERT_TRUE(first.held());
    const ManualClock clock;
    const FileLock second(dir.file("link"), milliseconds(200));
    const auto waited = clock.elapsed();
    EXPECT_FALSE(second.held()) << "a link locks where its target lies";
    EXPECT_GE(waited, milliseconds(200));
    EXPECT_LT(waited, milliseconds(2000));
    EXPECT_TRUE(FileLock(dir.file("other"), milliseconds(0)).held())
        << "files in other directories do not wait for each other";
  }
  EXPECT_TRUE(FileLock(dir.file("link"), milliseconds(0)).held()) << "released with its holder";
  EXPECT_FALSE(FileLock(dir.file("missing/file"), milliseconds(0)).held());
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"link"})
      << "a directory that can be read needs no lock file";
}

TEST(FileLock, DirectoryThatCannotBeReadIsLockedByAFileBesideTheStore) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  const ManualClock clock;
  TempDir dir;
  const std::string shared = dir.file("write-only");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0333), 0);
  {
    const FileLock first(shared + "/data", milliseconds(0));
    EXPECT_TRUE(first.held()) << "with no file yet";
    EXPECT_FALSE(FileLock(shared + "/data", milliseconds(50)).held());
  }
  EXPECT_TRUE(FileLock(shared + "/data", milliseconds(0)).held());
  ::chmod(shared.c_str(), 0700);
  EXPECT_EQ(listDirectory(shared), std::vector<std::string>{std::string("data") + kLockFileSuffix});
  {
    // A run that may read the directory also waits for the lock file's holder.
    ::chmod(shared.c_str(), 0333);
    const FileLock writeOnly(shared + "/data", milliseconds(0));
    ASSERT_TRUE(writeOnly.held());
    ::chmod(shared.c_str(), 0700);
    EXPECT_FALSE(FileLock(shared + "/data", milliseconds(50)).held());
  }
}

}  // namespace
