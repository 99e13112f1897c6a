/*
 * Compares the program's own path with what realpath finds, and reads back symbolic links of
 * chosen lengths to exercise the growing buffer.
 */
#include "platform/executable_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace {

TEST(RunningExecutablePath, NamesThisTestProgramsRealFile) {
  const std::string path = runningExecutablePath();
  char* real = ::realpath("/proc/self/exe", nullptr);
  ASSERT_NE(real, nullptr);
  const std::string expected = real;
  // realpath allocated the result, so it is freed once copied.
  std::free(real);
  EXPECT_EQ(path, expected);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  struct stat status = {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
  EXPECT_TRUE(S_ISREG(status.st_mode)) << path;
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "vantiro_tests");
}

TEST(SymlinkTarget, ReadsTargetsOfAnyLength) {
  TempDir dir;
  // Around and far beyond the first buffer size and the old 260-byte limit.
  for (std::size_t length : {1u, 255u, 256u, 257u, 260u, 511u, 512u, 1000u, 4000u}) {
    // The target need not exist, as a link is just text. Length 256 exactly fills the first
    // buffer, so it is read again with 512 bytes; 255 fits at once.
    std::string target = "/";
    while (target.size() < length) target += "d/";
    target.resize(length);
    const std::string link = dir.file("link" + std::to_string(length));
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << length;
    EXPECT_EQ(symlinkTarget(link), target) << length;
  }
}

TEST(SymlinkTarget, EmptyWhereThereIsNoLink) {
  TempDir dir;
  writeFile(dir.file("plain"), "x");
  // readlink fails on a plain file as on a missing one, and both give an empty string.
  EXPECT_EQ(symlinkTarget(dir.file("plain")), "");
  EXPECT_EQ(symlinkTarget(dir.file("missing")), "");
  EXPECT_EQ(symlinkTarget(""), "");
}

}  // namespace
