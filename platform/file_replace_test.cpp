#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(ReplaceFile, CreatesOrReplacesAndKeepsTheMode) {
  TempDir dir;
  const std::string path = dir.file("data");
  ASSERT_TRUE(replaceFile(path, "first"));
  EXPECT_EQ(readFile(path), "first");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(replaceFile(path, std::string("se\0cond", 7)));
  EXPECT_EQ(readFile(path), std::string("se\0cond", 7));
  struct stat status = {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_FALSE(fileExists(replacementTempPath(path)));
}

TEST(ReplaceFile, FailsWithoutTraceWhereItCannotWrite) {
  TempDir dir;
  EXPECT_FALSE(replaceFile(dir.file("missing/data"), "x"));
  const std::string sub = dir.file("sub");
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  EXPECT_FALSE(replaceFile(sub, "x")) << "a directory is not replaced";
  EXPECT_FALSE(fileExists(replacementTempPath(sub)));
  if (::geteuid() != 0) {
    const std::string locked = dir.file("locked");
    writeFile(locked, "old");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    EXPECT_FALSE(replaceFile(locked, "new"));
    EXPECT_EQ(readFile(locked), "old");
  }
}

}  // namespace
