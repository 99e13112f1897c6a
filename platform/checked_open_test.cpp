/*
 * Plants one kind of file at a time in a temporary directory and checks that openChecked gives the
 * expected errno and that presentAndTrusted judges the same name as expected. The first test
 * varies the kind of file and the flags under the rule's default of any owner; the second keeps
 * one regular file and varies whom the reference file trusts. Both go through openOutcome, which
 * turns a kept descriptor into 0.
 */
#include "platform/checked_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// The outcome of one checked open: the errno it failed with, or 0 when it
// kept the file (closed again here).
int openOutcome(const std::string& path, int flags, const CheckedFileRule& rule) {
  // The mode counts only in the cases with O_CREAT, where the open may make the file.
  const int fd = openChecked(path.c_str(), flags, 0600, rule);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// The FIFO cases also guard against a hang: without O_NONBLOCK, opening a FIFO for reading waits
// for a writer that never comes.
TEST(CheckedOpen, KeepsOnlyARegularFileWithOneNameAndNeverWaits) {
  TempDir dir;
  writeFile(dir.file("victim"), "the victim's own");
  CheckedFileRule directories;
  directories.directoryToo = true;
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    int flags;
    CheckedFileRule rule;
    int outcome;
    bool trusted;  // what presentAndTrusted says of the name afterwards
  } cases[] = {
      {"regular", [](const std::string& path) { writeFile(path, "x"); }, O_RDWR, {}, 0, true},
      {"missing, made", [](const std::string&) {}, O_RDWR | O_CREAT, {}, 0, true},
      {"missing", [](const std::string&) {}, O_RDWR, {}, ENOENT, false},
      {"a link to the user's file",
       [&](const std::string& path) {
         ASSERT_EQ(::symlink(dir.file("victim").c_str(), path.c_str()), 0);
       },
       O_RDWR | O_CREAT,
       {},
       ELOOP,
       false},
      {"a dangling link, which a create would follow",
       [&](const std::string& path) {
         // Nothing exists at "made", so an open that followed the link would create it and give 0
         // instead of ELOOP.
         ASSERT_EQ(::symlink(dir.file("made").c_str(), path.c_str()), 0);
       },
       O_RDWR | O_CREAT,
       {},
       ELOOP,
       false},
      {"a FIFO read",
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); },
       O_RDONLY,
       {},
       EINVAL,
       false},
      {"a FIFO read and written",
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); },
       O_RDWR,
       {},
       EINVAL,
       false},
      {"a second name of the user's file",
       [&](const std::string& path) {
         // The victim now has two names, so st_nlink is 2 and the default oneLink refuses it.
         ASSERT_EQ(::link(dir.file("victim").c_str(), path.c_str()), 0);
       },
       O_RDWR,
       {},
       EMLINK,
       false},
      {"a directory",
       [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
       O_RDONLY,
       {},
       EINVAL,
       false},
      {"a directory where one may be read",
       [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, O_RDONLY,
       directories, 0, true},
      {"a directory where one may be read, opened to write",
       [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, O_RDWR,
       directories, EISDIR, true},
  };
  for (const auto& c : cases) {
    // Each case reuses this name, so the end of the loop clears it: unlink takes files, links and
    // FIFOs, rmdir the directory, and the call that does not fit just fails.
    const std::string path = dir.file("planted");
    c.make(path);
    EXPECT_EQ(openOutcome(path, c.flags, c.rule), c.outcome) << c.name;
    // Asked after the open, so "missing, made" finds the file just created. It judges as if for
    // reading, hence true for the directory whose O_RDWR open gave EISDIR.
    EXPECT_EQ(presentAndTrusted(path.c_str(), c.rule), c.trusted) << c.name;
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
    ::unlink(dir.file("made").c_str());
  }
  EXPECT_EQ(readFile(dir.file("victim")), "the victim's own");
}

// The process is root, which file modes do not stop, so an EACCES here comes from the rule and not
// from the kernel.
TEST(CheckedOpen, AnotherUsersFileIsKeptOnlyWhereTheReferenceLetsThatUserWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
  constexpr uid_t kOther = 54321;  // a user without a password entry
  TempDir dir;
  const std::string reference = dir.file("history.sqlite");
  const std::string path = dir.file("history.sqlite-wal");
  writeFile(reference, "");
  writeFile(path, "");
  ASSERT_EQ(::chown(path.c_str(), kOther, kOther), 0);
  const struct {
    const char* name;
    std::string trustedBeside;
    mode_t referenceMode;
    uid_t referenceOwner;
    int outcome;
  } cases[] = {
      {"any owner", "", 0600, 0, 0},
      {"beside a file only its owner may write", reference, 0600, 0, EACCES},
      {"beside a file that user owns", reference, 0600, kOther, 0},
      {"beside a file all may write", reference, 0666, 0, 0},
      {"beside a file that is missing", dir.file("missing"), 0600, 0, EACCES},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::chmod(reference.c_str(), c.referenceMode), 0);
    // The group stays 0, so in the 0666 case it is the write bit for others that lets user 54321
    // in.
    ASSERT_EQ(::chown(reference.c_str(), c.referenceOwner, 0), 0);
    CheckedFileRule rule;
    rule.trustedBeside = c.trustedBeside;
    EXPECT_EQ(openOutcome(path, O_RDWR, rule), c.outcome) << c.name;
    EXPECT_EQ(presentAndTrusted(path.c_str(), rule), c.outcome == 0) << c.name;
  }
}

}  // namespace
