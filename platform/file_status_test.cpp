/*
 * Checks pathStatus against real entries in a temporary directory: a missing name, a directory, a
 * read-only file and a symlink to that file, which must report its target's values.
 */
#include "platform/file_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(FileStatusTest, TellsKindSizeAndTheOwnersWriteBitThroughSymlinks) {
  TempDir dir;
  writeFile(dir.file("file"), "12345");
  ASSERT_EQ(::symlink("file", dir.file("link").c_str()), 0);
  ASSERT_EQ(::chmod(dir.file("file").c_str(), 0444), 0);
  struct Case {
    const char* name;
    std::string path;
    bool exists, regular, ownerMayWrite;
    std::uint64_t size;
  } cases[] = {
      {"missing", dir.file("none"), false, false, false, 0},
      {"a directory", dir.path(), true, false, true, 0},
      {"a read-only file", dir.file("file"), true, true, false, 5},
      {"a symlink to it", dir.file("link"), true, true, false, 5},
  };
  for (const Case& c : cases) {
    const PathStatus status = pathStatus(c.path);
    EXPECT_EQ(status.exists, c.exists) << c.name;
    EXPECT_EQ(status.regular, c.regular) << c.name;
    EXPECT_EQ(status.ownerMayWrite, c.ownerMayWrite) << c.name;
    // A directory's size depends on the file system, so the 0 in its row is a filler and only
    // regular files have their sizes compared.
    if (c.regular) {
      EXPECT_EQ(status.size, c.size) << c.name;
    }
  }
}

}  // namespace
