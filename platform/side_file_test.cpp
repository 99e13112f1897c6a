/*
 * Runs the side file functions on real files in temporary directories. One table sets what is read
 * against what is refused, with sizes on both sides of kCap; the other tests follow the owner
 * rule, and one lock file through creation, reopening, growth and renaming.
 */
#include "platform/side_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "platform/clock.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kCap = 64;

TEST(SideFile, OnlyThisUsersSmallRegularFileIsRead) {
  TempDir dir;
  TempDir elsewhere;
  writeFile(elsewhere.file("victim"), "the victim's own");
  // An O_PATH descriptor cannot list or read the directory; it is enough as the starting point of
  // openat and fstatat.
  const Descriptor directory(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // The name of a row is also its file name, so the rows share one directory without meeting.
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    FileReadOutcome outcome;
    std::string bytes;
  } cases[] = {
      {"regular", [](const std::string& path) { writeFile(path, "songs"); }, FileReadOutcome::whole,
       "songs"},
      {"empty", [](const std::string& path) { writeFile(path, ""); }, FileReadOutcome::whole, ""},
      {"at the cap", [](const std::string& path) { writeFile(path, std::string(kCap, 'x')); },
       FileReadOutcome::whole, std::string(kCap, 'x')},
      {"missing", [](const std::string&) {}, FileReadOutcome::missing, ""},
      {"one byte over the cap",
       [](const std::string& path) { writeFile(path, std::string(kCap + 1, 'x')); },
       FileReadOutcome::failed, ""},
      {"sparse, 64 GiB",
       [](const std::string& path) {
         writeFile(path, "");
         // 64 * 2^30 bytes in size with no data written: the size from fstat has to refuse it
         // before a buffer is made. off_t keeps the shift from overflowing an int.
         ASSERT_EQ(::truncate(path.c_str(), off_t{64} << 30), 0);
       },
       FileReadOutcome::failed, ""},
      {"a link to this user's file",
       [&](const std::string& path) {
         ASSERT_EQ(::symlink(elsewhere.file("victim").c_str(), path.c_str()), 0);
       },
       FileReadOutcome::failed, ""},
      {"a second name of this user's file",
       [&](const std::string& path) {
         // A hard link is a regular file of this very user, so the link count of 2 is what refuses
         // it. Both directories must be on one file system for link to work.
         ASSERT_EQ(::link(elsewhere.file("victim").c_str(), path.c_str()), 0);
       },
       FileReadOutcome::failed, ""},
      {"a FIFO, which must not block",
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); },
       FileReadOutcome::failed, ""},
      {"a directory", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); },
       FileReadOutcome::failed, ""},
  };
  for (const auto& c : cases) {
    // An ASSERT that fails inside make leaves only that lambda; the checks below still run for the
    // row.
    c.make(dir.file(c.name));
    const auto start = steadyNow();
    const FileRead read = readSideFileAt(directory.fd(), c.name, kCap);
    // Opening a FIFO that has no writer for reading would wait without O_NONBLOCK.
    EXPECT_LT(steadyNow() - start, std::chrono::seconds(1)) << c.name;
    EXPECT_EQ(read.outcome, c.outcome) << c.name;
    EXPECT_EQ(read.bytes, c.bytes) << c.name;
  }
  EXPECT_EQ(readFile(elsewhere.file("victim")), "the victim's own");
}

TEST(SideFile, AnotherUsersFileIsUsedOnlyWhereTheRuleNamesItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
  TempDir dir;
  writeFile(dir.file("theirs"), "planted");
  ASSERT_EQ(::chown(dir.file("theirs").c_str(), 65534, 65534), 0);
  const Descriptor directory(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // readSideFileAt leaves the owner fields of its rule at their defaults, so a file of another
  // user is refused and comes back as failed.
  EXPECT_EQ(readSideFileAt(directory.fd(), "theirs", kCap).outcome, FileReadOutcome::failed);
  SideFileRule rule;
  rule.maxBytes = kCap;
  EXPECT_EQ(openSideFile(directory.fd(), "theirs", rule).state, SideFileState::refused);
  rule.allowOtherOwner = true;
  rule.otherOwner = 65534;
  const SideFileOpen opened = openSideFile(directory.fd(), "theirs", rule);
  ASSERT_EQ(opened.state, SideFileState::opened);
  EXPECT_EQ(opened.owner, 65534u);
  EXPECT_EQ(readOpenedSideFile(opened, kCap).bytes, "planted");
}

TEST(SideFile, NewFileGetsItsModeWhateverTheUmaskAndGrowthPastTheCapIsRefused) {
  TempDir dir;
  const Descriptor directory(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  SideFileRule rule;
  rule.maxBytes = kCap;
  // Under this umask openat alone would make the file 0600 (0660 without 077). The umask belongs
  // to the whole process, so it is put back before the first assertion can leave the test.
  const mode_t previous = ::umask(077);
  const SideFileOpen made =
      openSideFile(directory.fd(), "lock", rule, SideFileAccess::readWrite, 0660);
  ::umask(previous);
  ASSERT_EQ(made.state, SideFileState::opened);
  struct stat status = {};
  ASSERT_EQ(::stat(dir.file("lock").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0660u);
  EXPECT_TRUE(stillNamed(directory.fd(), "lock", made));

  // The same name opened again finds the file as it is, mode and all.
  ASSERT_EQ(::write(made.file.fd(), "abc", 3), 3);
  // The file exists, so the exclusive create fails with EEXIST and the plain open follows; 0600 is
  // not applied.
  const SideFileOpen again =
      openSideFile(directory.fd(), "lock", rule, SideFileAccess::readWrite, 0600);
  ASSERT_EQ(again.state, SideFileState::opened);
  EXPECT_EQ(again.mode, 0660u);
  EXPECT_EQ(readOpenedSideFile(again, kCap).bytes, "abc");
  // Grown past the cap after it was opened: nothing of it is kept.
  writeFile(dir.file("lock"), std::string(kCap + 10, 'y'));
  // The size noted at the open is still 3, so the buffer starts at 4 bytes. It fills, grows to 65,
  // fills again, and 65 bytes are more than the cap of 64.
  const FileRead grown = readOpenedSideFile(again, kCap);
  EXPECT_EQ(grown.outcome, FileReadOutcome::failed);
  EXPECT_EQ(grown.bytes, "");

  // The open file keeps its identity under the new name, but "lock" now stands for nothing, so
  // fstatat fails.
  ASSERT_EQ(::rename(dir.file("lock").c_str(), dir.file("moved").c_str()), 0);
  EXPECT_FALSE(stillNamed(directory.fd(), "lock", made));
}

}  // namespace
