/*
 * Checks whole-file reads on real files, going through FilePlace and then readFileAt as a caller
 * does, and compares both the outcome and the bytes. One test swaps the global fileReadCall, so it
 * has to put ::read back before anything else reads.
 */
#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_place.h"
#include "tests/support/temp_dir.h"

namespace {

// The file that `path` names, symlinks followed, read as the store reads it.
FileRead readWholeFile(const std::string& path) {
  // Links are resolved here or not at all: readFileAt opens with O_NOFOLLOW, so a link still
  // standing as the name would count as failed.
  const FilePlace place(path);
  return readFileAt(place.directory(), place.name());
}

TEST(ReadWholeFile, ReadsOnlyRegularFilesAndNeverBlocks) {
  TempDir dir;
  writeFile(dir.file("regular"), std::string("a\0b", 3));
  writeFile(dir.file("empty"), "");
  ASSERT_EQ(::mkdir(dir.file("directory").c_str(), 0755), 0);
  // Nobody opens this FIFO for writing, so a blocking open would hang the test; with O_NONBLOCK it
  // returns at once and fstat rejects the file.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("regular", dir.file("link").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("zeros").c_str()), 0);
  ASSERT_EQ(::symlink("missing", dir.file("dangling").c_str()), 0);
  const struct {
    const char* name;
    FileReadOutcome outcome;
    std::string bytes;
  } cases[] = {
      {"regular", FileReadOutcome::whole, std::string("a\0b", 3)},
      {"empty", FileReadOutcome::whole, ""},
      {"link", FileReadOutcome::whole, std::string("a\0b", 3)},
      {"missing", FileReadOutcome::missing, ""},
      {"dangling", FileReadOutcome::missing, ""},
      {"directory", FileReadOutcome::failed, ""},
      {"fifo", FileReadOutcome::failed, ""},
      {"zeros", FileReadOutcome::failed, ""},
  };
  for (const auto& c : cases) {
    const FileRead read = readWholeFile(dir.file(c.name));
    EXPECT_EQ(read.outcome, c.outcome) << c.name;
    EXPECT_EQ(read.bytes, c.bytes) << c.name;
  }
  // Root may read it whatever the mode says. For others EACCES must come out as failed, not
  // missing.
  if (::geteuid() != 0) {
    writeFile(dir.file("write-only"), "secret");
    ASSERT_EQ(::chmod(dir.file("write-only").c_str(), 0200), 0);
    EXPECT_EQ(readWholeFile(dir.file("write-only")).outcome, FileReadOutcome::failed);
  }
}

// Hands out the file in pieces of 7 bytes and fails with EIO after the first two.
ssize_t readFailingAfterTwoPieces(int fd, void* buffer, std::size_t size) {
  static int pieces = 0;
  if (++pieces > 2) {
    pieces = 0;
    errno = EIO;
    return -1;
  }
  return ::read(fd, buffer, size < 7 ? size : 7);
}

TEST(ReadWholeFile, ReadErrorPartWayGivesThePartReadAsFailed) {
  TempDir dir;
  writeFile(dir.file("data"), "0123456789abcdefghij");
  fileReadCall = readFailingAfterTwoPieces;
  const FileRead read = readWholeFile(dir.file("data"));
  fileReadCall = ::read;
  EXPECT_EQ(read.outcome, FileReadOutcome::failed);
  // Two pieces of 7 bytes arrive, 14 in all, before the third call fails.
  EXPECT_EQ(read.bytes, "0123456789abcd");
}

TEST(ReadWholeFile, FileLargerThanItsSizeWhenOpenedIsReadToItsEnd) {
  // /proc files report a size of 0 and still have content.
  const FileRead read = readWholeFile("/proc/self/status");
  // With a reported size of 0 the buffer starts at 65536 bytes, and a read returning 0 marks the
  // end.
  EXPECT_EQ(read.outcome, FileReadOutcome::whole);
  EXPECT_NE(read.bytes.find("Name:"), std::string::npos);
}

}  // namespace
