/*
 * Runs FileLock on real files in temporary directories and checks who gets the lock, which file
 * carries it and what is left on disk. flock belongs to an open file, and each FileLock opens its
 * own, so two objects in this one process exclude each other as two runs would. The tests go
 * through the lock files in turn: the shared one beside the store, the per-user one when the
 * shared one is refused, and the store itself when none can be made. Some cases depend on whether
 * the tests run as root.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/side_file.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

// The permission bits of the file itself, without following a link; 0 when there is no such file.
mode_t modeOf(const std::string& path) {
  struct stat status = {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(FileLock, OneHolderAtATimeAndTheWaitIsBounded) {
  TempDir dir;
  TempDir elsewhere;
  writeFile(elsewhere.file("target"), "x");
  ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), dir.file("link").c_str()), 0);
  {
    // A wait of zero still makes one attempt, since the deadline is looked at after a failed try.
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
  // The temporary lives to the end of this statement, so the lock is taken, checked and released
  // here.
  EXPECT_TRUE(FileLock(dir.file("link"), milliseconds(0)).held()) << "released with its holder";
  // The directory is missing, so there is nowhere to put a lock file and the constructor gives up
  // at once.
  EXPECT_FALSE(FileLock(dir.file("missing/file"), milliseconds(0)).held());
  // Lock files stay after release. There is no "link.lock", because the lock lies beside the file
  // that the link names.
  EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"link", "other.lock"}));
  EXPECT_EQ(listDirectory(elsewhere.path()), (std::vector<std::string>{"target", "target.lock"}));
}

TEST(FileLock, OnlyThoseWhoMayWriteTheStoreMayOpenItsLockFile) {
  // A class that may write gets both bits and any other gets none: 0620 gives 0660, though the
  // group may not read the store, and 0444 gives 0000.
  const struct {
    mode_t store;
    mode_t lock;
  } modes[] = {{0644, 0600}, {0666, 0666}, {0664, 0660}, {0600, 0600},
               {0620, 0660}, {0444, 0000}, {0222, 0666}};
  for (const auto& m : modes) EXPECT_EQ(lockFileMode(m.store), m.lock) << std::oct << m.store;

  // Made with that mode whatever the umask; a missing store counts as made
  // with 0666 less the umask.
  TempDir dir;
  // This umask would cut a plain 0666 down to 0600, so a shared.lock of 0666 shows that its mode
  // does not depend on the umask. For the missing store, 0666 less 077 is 0600, and its lock file
  // gets the same.
  const mode_t previous = ::umask(077);
  writeFile(dir.file("shared"), "");
  ASSERT_EQ(::chmod(dir.file("shared").c_str(), 0666), 0);
  EXPECT_TRUE(FileLock(dir.file("shared"), milliseconds(0)).held());
  EXPECT_TRUE(FileLock(dir.file("not-yet"), milliseconds(0)).held());
  ::umask(previous);
  EXPECT_EQ(modeOf(dir.file("shared.lock")), 0666u);
  EXPECT_EQ(modeOf(dir.file("not-yet.lock")), 0600u);

  // A lock file that more may read than may write the store is narrowed.
  writeFile(dir.file("private"), "");
  // A store of 0644 wants a lock file of 0600. The planted 0644 lets group and others read as
  // well, so taking the lock must remove those two bits.
  ASSERT_EQ(::chmod(dir.file("private").c_str(), 0644), 0);
  writeFile(dir.file("private.lock"), "");
  ASSERT_EQ(::chmod(dir.file("private.lock").c_str(), 0644), 0);
  EXPECT_TRUE(FileLock(dir.file("private"), milliseconds(0)).held());
  EXPECT_EQ(modeOf(dir.file("private.lock")), 0600u);
}

TEST(FileLock, NeitherTheDirectoryNorAPlantedLockFileHoldsASaveUp) {
  const ManualClock clock;
  TempDir dir;
  TempDir elsewhere;
  writeFile(elsewhere.file("victim"), "the victim's own");
  const bool root = ::geteuid() == 0;
  // The per-user lock file that a run turns to once "data.lock" is refused.
  const std::string own = userSideFileName("data", kLockFileSuffix);
  const struct {
    const char* name;
    bool needsRoot;
    std::function<void()> plant;
    bool refused;
  } cases[] = {
      {"the directory locked by anyone who may read it", false, [] {}, false},
      {"a link in the lock file's place", false,
       [&] {
         ASSERT_EQ(::symlink(elsewhere.file("victim").c_str(), dir.file("data.lock").c_str()), 0);
       },
       true},
      {"a FIFO in the lock file's place", false,
       [&] { ASSERT_EQ(::mkfifo(dir.file("data.lock").c_str(), 0666), 0); }, true},
      {"a lock file of a user who may not write the store", true,
       [&] {
         writeFile(dir.file("data.lock"), "");
         // Giving a file to another user takes root, hence needsRoot. User 65534 neither owns the
         // store nor may write its 0644, so the lock file is refused.
         ASSERT_EQ(::chown(dir.file("data.lock").c_str(), 65534, 65534), 0);
         ASSERT_EQ(::chmod(dir.file("data.lock").c_str(), 0644), 0);
       },
       true},
  };
  for (const auto& c : cases) {
    if (c.needsRoot && !root) continue;
    ::unlink(dir.file("data.lock").c_str());
    ::unlink(dir.file(own).c_str());
    writeFile(dir.file("data"), "");
    ASSERT_EQ(::chmod(dir.file("data").c_str(), 0644), 0);
    c.plant();
    // The holder a planted file or the directory's lock stands for.
    const Descriptor directory(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Held through the whole case: a FileLock that locked the directory would fail here.
    ASSERT_EQ(::flock(directory.fd(), LOCK_EX | LOCK_NB), 0) << c.name;
    // Without O_NONBLOCK, opening the FIFO for reading would wait for a writer. In the first case
    // there is no file to open, and the lock below is left out.
    const Descriptor planted(::open(dir.file("data.lock").c_str(), O_RDONLY | O_NONBLOCK));
    if (planted.fd() >= 0) ::flock(planted.fd(), LOCK_EX | LOCK_NB);
    {
      const FileLock first(dir.file("data"), milliseconds(0));
      EXPECT_TRUE(first.held()) << c.name;
      EXPECT_EQ(first.refusedLockFile(), c.refused ? dir.file("data.lock") : "") << c.name;
      // The per-user file appears just where the shared one was refused.
      EXPECT_EQ(fileExists(dir.file(own)), c.refused) << c.name;
      // The second lock is refused the same shared file, turns to the same per-user file and finds
      // it held.
      EXPECT_FALSE(FileLock(dir.file("data"), milliseconds(50)).held())
          << c.name << ": this user's runs still exclude each other";
    }
    // The planted link led to this file; locking must not have changed it.
    EXPECT_EQ(readFile(elsewhere.file("victim")), "the victim's own") << c.name;
  }
}

TEST(FileLock, StoreInADirectoryThatCannotBeWrittenIsLockedItself) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes every directory";
  const ManualClock clock;
  TempDir dir;
  const std::string shared = dir.file("read-only");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  writeFile(shared + "/data", "");
  // Set after the store is made: from here on no file can be added, so the lock has to be taken on
  // "data" itself.
  ASSERT_EQ(::chmod(shared.c_str(), 0555), 0);
  {
    const FileLock first(shared + "/data", milliseconds(0));
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(FileLock(shared + "/data", milliseconds(50)).held());
  }
  EXPECT_TRUE(FileLock(shared + "/data", milliseconds(0)).held());
  // The store is opened without being created, so a missing one leaves nothing to lock.
  EXPECT_FALSE(FileLock(shared + "/missing", milliseconds(0)).held())
      << "no file to lock and none can be made";
  ::chmod(shared.c_str(), 0700);
  EXPECT_EQ(listDirectory(shared), std::vector<std::string>{"data"});
}

TEST(FileLock, DirectoryThatCannotBeReadIsLockedByAFileBesideTheStore) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  const ManualClock clock;
  TempDir dir;
  const std::string shared = dir.file("write-only");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  // Write and search permission without read: files can be made and opened by name, but the
  // directory cannot be listed.
  ASSERT_EQ(::chmod(shared.c_str(), 0333), 0);
  {
    const FileLock first(shared + "/data", milliseconds(0));
    EXPECT_TRUE(first.held()) << "with no file yet";
    EXPECT_FALSE(FileLock(shared + "/data", milliseconds(50)).held());
  }
  EXPECT_TRUE(FileLock(shared + "/data", milliseconds(0)).held());
  ::chmod(shared.c_str(), 0700);
  // Listing needs the read permission given back just before. The lock file is there, but locking
  // has not made the store.
  EXPECT_EQ(listDirectory(shared), std::vector<std::string>{std::string("data") + kLockFileSuffix});
}

}  // namespace
