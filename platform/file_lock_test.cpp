#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
    const auto start = std::chrono::steady_clock::now();
    const FileLock second(dir.file("link"), milliseconds(200));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(second.held()) << "a link locks where its target lies";
    EXPECT_GE(waited, milliseconds(200));
    EXPECT_LT(waited, milliseconds(2000));
    EXPECT_TRUE(FileLock(dir.file("other"), milliseconds(0)).held())
        << "files in other directories do not wait for each other";
  }
  EXPECT_TRUE(FileLock(dir.file("link"), milliseconds(0)).held()) << "released with its holder";
  EXPECT_FALSE(FileLock(dir.file("missing/file"), milliseconds(0)).held());
}

}  // namespace
