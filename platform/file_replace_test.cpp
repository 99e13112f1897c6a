/*
 * Exercises saves and side files on real directories, with links, planted names, limits, signals
 * and write errors. A save takes the identity found by an earlier read and either renames a
 * temporary file over the target or, where the file has a second hard link, adds to it in place;
 * tests make such a link to force the latter. Exact directory listings show that no temporary file
 * stays behind. Where a limit or signal would hit the test program itself, the save runs in a
 * forked child whose exit status carries the result.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/clock.h"
#include "tests/support/failing_writes.h"
#include "tests/support/temp_dir.h"

namespace {

// Uses lstat, so a symlink reports itself and not its target; a missing path leaves the structure
// zeroed.
struct stat statusOf(const std::string& path) {
  struct stat status = {};
  ::lstat(path.c_str(), &status);
  return status;
}

// Saves `contents` over the file that `path` names as the store does: whole
// by rename, or, in place, only the part beyond the bytes the file holds.
bool replaceFile(const std::string& path, const std::string& contents) {
  const FilePlace place(path);
  const FileRead now = readFileAt(place.directory(), place.name());
  // A save in place leaves these bytes unchanged, so it yields `contents` only if they are its
  // prefix: "via links" to "via links, for both" keeps 9 and adds 10. The minimum also keeps
  // substr from throwing when the new content is shorter.
  const std::size_t kept = std::min(now.bytes.size(), contents.size());
  return replaceFileAt(place, now.identity, {contents, kept, contents.substr(kept)}) ==
         ReplaceOutcome::replaced;
}

TEST(ReplaceFile, CreatesOrReplacesAndKeepsTheMode) {
  TempDir dir;
  const std::string path = dir.file("data");
  ASSERT_TRUE(replaceFile(path, "first"));
  EXPECT_EQ(readFile(path), "first");
  // 0640 differs from the 0600 the temporary file is created with, so it survives only if the old
  // mode is copied.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(replaceFile(path, std::string("se\0cond", 7)));
  EXPECT_EQ(readFile(path), std::string("se\0cond", 7));
  struct stat status = {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"data"});
}

TEST(ReplaceFile, FailsWithoutTraceWhereItCannotWrite) {
  TempDir dir;
  EXPECT_FALSE(replaceFile(dir.file("missing/data"), "x"));
  const std::string sub = dir.file("sub");
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  // A directory opens for reading and so has an identity; it is the open for writing that fails.
  EXPECT_FALSE(replaceFile(sub, "x")) << "a directory is not replaced";
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"sub"});
  if (::geteuid() != 0) {
    const std::string locked = dir.file("locked");
    writeFile(locked, "old");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    EXPECT_FALSE(replaceFile(locked, "new"));
    EXPECT_EQ(readFile(locked), "old");
  }
}

TEST(ReplaceFile, NewFileGetsTheUsualModeLessTheUmask) {
  TempDir dir;
  // The mask belongs to the whole process, so it is put back before an assertion can leave the
  // test. 0666 less 027 gives 0640.
  const mode_t previous = ::umask(027);
  const bool replaced = replaceFile(dir.file("data"), "new");
  ::umask(previous);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(statusOf(dir.file("data")).st_mode & 07777, 0640u);
}

TEST(ReplaceFile, KeepsLinksAndWhatTheyNameWhole) {
  TempDir dir;
  TempDir elsewhere;
  const std::string target = elsewhere.file("history");
  writeFile(target, "old");
  ASSERT_EQ(::symlink(target.c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(::symlink("link", dir.file("link-to-link").c_str()), 0);
  // Both links are resolved before anything is written, so the temporary file is made and renamed
  // beside the target; renaming onto the link's own name would replace the link.
  ASSERT_TRUE(replaceFile(dir.file("link-to-link"), "via links"));
  EXPECT_TRUE(S_ISLNK(statusOf(dir.file("link")).st_mode));
  EXPECT_TRUE(S_ISLNK(statusOf(dir.file("link-to-link")).st_mode));
  EXPECT_EQ(readFile(target), "via links");
  EXPECT_EQ(listDirectory(elsewhere.path()), std::vector<std::string>{"history"});

  // A link whose target is missing gets the target made.
  ASSERT_EQ(::symlink(elsewhere.file("new").c_str(), dir.file("dangling").c_str()), 0);
  ASSERT_TRUE(replaceFile(dir.file("dangling"), "first"));
  EXPECT_TRUE(S_ISLNK(statusOf(dir.file("dangling")).st_mode));
  EXPECT_EQ(readFile(elsewhere.file("new")), "first");

  // A hard-linked file is written in place, so every name sees the new bytes.
  ASSERT_EQ(::link(target.c_str(), dir.file("second-name").c_str()), 0);
  // With a link count of 2 a rename is ruled out: it would leave the other name with the old
  // bytes. Hard links cannot cross file systems, so both temporary directories must lie on one.
  const ino_t inode = statusOf(target).st_ino;
  ASSERT_TRUE(replaceFile(target, "via links, for both"));
  EXPECT_EQ(statusOf(target).st_ino, inode);
  EXPECT_EQ(statusOf(target).st_nlink, 2u);
  EXPECT_EQ(readFile(dir.file("second-name")), "via links, for both");
}

TEST(ReplaceFile, WriteInPlaceThatCannotFitLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir.file("data");
  writeFile(path, "old history");
  ASSERT_EQ(::link(path.c_str(), dir.file("second-name").c_str()), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The limit would bind the rest of the test program, hence the child. 11 bytes are kept and 54
  // would follow, 65 in all against a limit of 64, so the save is refused before a byte is
  // written. Exit code 0 means the save failed as expected, and _exit skips the destructors,
  // leaving the directory to the parent.
  if (child == 0) {
    struct rlimit limit = {64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(replaceFile(path, std::string(65, 'n')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "fails, without a signal";
  EXPECT_EQ(readFile(path), "old history");
}

TEST(ReplaceFile, FileWithoutWriteBitsStaysForEveryone) {
  TempDir dir;
  const std::string path = dir.file("data");
  writeFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Root gets past the open for writing, so for root the refusal comes from the write bits (0444 &
  // 0222 is 0), before a temporary file is made.
  EXPECT_FALSE(replaceFile(path, "new"));
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"data"});
}

TEST(ReplaceFile, PlantedNamesAreNeitherFollowedNorRemoved) {
  TempDir dir;
  TempDir elsewhere;
  const std::string path = dir.file("data");
  const std::string victim = elsewhere.file("victim");
  writeFile(path, "old");
  writeFile(victim, "not yours");
  // Names that a predictable scheme would choose, with this process's id because the save runs in
  // it. The save's own name has 16 random hex digits and is created with O_EXCL.
  const std::vector<std::string> planted = {"data." + std::to_string(::getpid()) + ".tmp",
                                            "data.tmp", "data~", "data.new"};
  for (const std::string& name : planted) {
    ASSERT_EQ(::symlink(victim.c_str(), dir.file(name).c_str()), 0) << name;
  }
  writeFile(dir.file("data.0.tmp"), "someone's file");
  ASSERT_TRUE(replaceFile(path, "new"));
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(readFile(victim), "not yours");
  for (const std::string& name : planted) {
    EXPECT_TRUE(S_ISLNK(statusOf(dir.file(name)).st_mode)) << name;
  }
  EXPECT_EQ(readFile(dir.file("data.0.tmp")), "someone's file");
  EXPECT_EQ(listDirectory(dir.path()).size(), planted.size() + 2);
}

TEST(ReplaceFile, KeepsAnotherUsersOwnershipWhenRunByRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  TempDir dir;
  const std::string path = dir.file("data");
  writeFile(path, "old");
  // The temporary file starts out as root's with mode 0600, so owner and mode have to be carried
  // over.
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  ASSERT_TRUE(replaceFile(path, "new"));
  const struct stat status = statusOf(path);
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
}

// In a child: replaces `path` by `contents` while a thread sends `signal` to
// the process a moment after the save began. Never returns.
[[noreturn]] void replaceUnderSignal(const std::string& path, const std::string& contents,
                                     int signal) {
  // Everything but the save itself is done before the signal is on its way.
  const FilePlace place(path);
  const FileRead now = readFileAt(place.directory(), place.name());
  // `contents` must be at least as long as the file, or substr throws.
  const FileContents replacement = {contents, now.bytes.size(), contents.substr(now.bytes.size())};
  sigset_t all;
  sigfillset(&all);
  sigset_t previous;
  // A new thread inherits its maker's mask, so everything is blocked first and restored only once
  // the sender exists. The save blocks signals in its own thread alone; a sender open to the
  // signal would let it end the process in mid-save.
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  // The thread blocks everything, so the signal can only reach the saving thread.
  std::thread sender([signal] {
    sleepUntil(steadyNow() + std::chrono::milliseconds(1));
    ::kill(::getpid(), signal);
  });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // A signal that came meanwhile is delivered when the save restores the mask, ending the child
  // inside this call. A child that reaches _exit was not ended by the signal, and the parent fails
  // the test.
  replaceFileAt(place, now.identity, replacement);
  sender.join();
  ::_exit(0);
}

TEST(ReplaceFile, SignalsDuringTheSaveWaitForItToFinish) {
  TempDir dir;
  const std::string path = dir.file("data");
  const std::string old = "old";
  // 4 MiB to write and flush, so that the save is likely still running when the signal comes after
  // about 1 ms.
  const std::string contents(4 << 20, 'n');
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGPIPE};
  for (const int signal : signals) {
    int hitTheSave = 0;
    // A signal that arrives before the save holds signals back leaves the old bytes and shows
    // nothing, so up to five attempts are made until the new bytes are found.
    for (int attempt = 0; attempt < 5 && hitTheSave == 0; ++attempt) {
      writeFile(path, old);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::signal(signal, SIG_DFL);
        replaceUnderSignal(path, contents, signal);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal;
      EXPECT_EQ(WTERMSIG(status), signal);
      const std::string now = readFile(path);
      EXPECT_TRUE(now == old || now == contents) << "signal " << signal << ": " << now.size();
      EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"data"}) << "signal " << signal;
      hitTheSave += now == contents;
    }
    EXPECT_GT(hitTheSave, 0) << "signal " << signal << " never came during the save";
  }
}

TEST(ReplaceFile, WriteInPlaceThatFailsPartWayKeepsTheOldBytes) {
  const struct {
    int error;
    // Each budget is below the 16 bytes of " and new records", so the append cannot complete.
    std::size_t budget;
  } cases[] = {{EIO, 0}, {EIO, 4}, {ENOSPC, 1}, {ENOSPC, 10}, {EFBIG, 7}, {EDQUOT, 3}};
  TempDir dir;
  const std::string path = dir.file("data");
  const std::string old = "old history";
  for (const auto& c : cases) {
    const std::string trace = std::string(strerror(c.error)) + " after " + std::to_string(c.budget);
    ::unlink(path.c_str());
    ::unlink(dir.file("second-name").c_str());
    // Both names are removed first because link fails on a taken name; in the first round there is
    // nothing to remove.
    writeFile(path, old);
    ASSERT_EQ(::link(path.c_str(), dir.file("second-name").c_str()), 0);
    {
      const FailingWrites failing(c.budget, c.error);
      EXPECT_FALSE(replaceFile(path, old + " and new records")) << trace;
    }
    EXPECT_EQ(readFile(path), old) << trace;
  }
}

TEST(ReplaceFile, NameThatNoLongerStandsForTheFileReadIsLeftAlone) {
  // The file read is moved aside, not removed, so that its inode is not
  // handed to the file put in its place.
  const struct {
    const char* name;
    void (*swap)(const std::string& path, const std::string& victim);
  } cases[] = {
      {"a symlink to another file",
       [](const std::string& path, const std::string& victim) {
         ASSERT_EQ(::rename(path.c_str(), (path + ".aside").c_str()), 0);
         ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
       }},
      {"another regular file",
       [](const std::string& path, const std::string&) {
         ASSERT_EQ(::rename(path.c_str(), (path + ".aside").c_str()), 0);
         writeFile(path, "another");
       }},
      {"nothing",
       [](const std::string& path, const std::string&) {
         ASSERT_EQ(::rename(path.c_str(), (path + ".aside").c_str()), 0);
       }},
  };
  for (const bool hardLinked : {false, true}) {
    for (const auto& c : cases) {
      const std::string trace = std::string(c.name) + (hardLinked ? ", in place" : "");
      TempDir shared;
      TempDir home;
      const std::string path = shared.file("history");
      const std::string victim = home.file("bashrc");
      writeFile(victim, "the victim's own");
      writeFile(path, "old");
      if (hardLinked) {
        ASSERT_EQ(::link(path.c_str(), home.file("second").c_str()), 0);
      }
      // Resolved before the swap, while the path still names the file; afterwards the symlink
      // would lead to the victim.
      const FilePlace place(path);
      const FileRead loaded = readFileAt(place.directory(), place.name());
      c.swap(path, victim);
      // The symlink fails to open with ELOOP and the missing name with ENOENT, while the other
      // file opens but has a different inode. This is settled before the link count is looked at,
      // so both rounds must agree.
      EXPECT_EQ(replaceFileAt(place, loaded.identity, {"old and new", 3, " and new"}),
                ReplaceOutcome::notTheFile)
          << trace;
      EXPECT_EQ(readFile(victim), "the victim's own") << trace;
      EXPECT_NE(readFile(path), "old and new") << trace;
    }
  }
}

TEST(SideFiles, AppearWholeAndOnlyStaleUnheldTemporariesAreRemoved) {
  TempDir dir;
  TempDir elsewhere;
  writeFile(elsewhere.file("victim"), "not a side file");
  const FilePlace place(dir.file("data"));
  ASSERT_TRUE(writeSideFile(place, kPendingSuffix, "first"));
  ASSERT_TRUE(writeSideFile(place, kPendingSuffix, "second"));
  // One flaw each: no random part, a g among the hex digits, another file's name, a tail after the
  // suffix. The symlink below has a well-formed name, so it must be turned away when opened.
  const std::vector<std::string> planted = {"data.pending", "data.0123456789abcdeg.pending",
                                            "other.0123456789abcdef.pending",
                                            "data.0123456789abcdef.pending.x"};
  for (const std::string& name : planted) writeFile(dir.file(name), "planted");
  ASSERT_EQ(::symlink(elsewhere.file("victim").c_str(),
                      dir.file("data.00000000000000ff.pending").c_str()),
            0);

  std::vector<SideFile> pending = readSideFiles(place, kPendingSuffix, 1 << 20);
  ASSERT_EQ(pending.size(), 2u);
  // The files come in order of their random names, so their contents are sorted before comparing.
  std::vector<std::string> bytes = {pending[0].bytes, pending[1].bytes};
  std::sort(bytes.begin(), bytes.end());
  EXPECT_EQ(bytes, (std::vector<std::string>{"first", "second"}));
  for (const SideFile& file : pending) {
    EXPECT_EQ(file.name.size(), std::string("data.0123456789abcdef.pending").size()) << file.name;
    removeSideFile(place, file);
  }
  EXPECT_TRUE(readSideFiles(place, kPendingSuffix, 1 << 20).empty());
  EXPECT_EQ(listDirectory(dir.path()).size(), planted.size() + 1);

  // Temporary files: only the old one that nobody holds goes.
  const struct {
    const char* name;
    bool old;
    bool held;
    bool removed;
  } temporaries[] = {{"data.00000000000000a1.tmp", true, false, true},
                     {"data.00000000000000a2.tmp", false, false, false},
                     {"data.00000000000000a3.tmp", true, true, false},
                     {"other.00000000000000a4.tmp", true, false, false}};
  std::vector<int> holders;
  for (const auto& t : temporaries) {
    const std::string path = dir.file(t.name);
    writeFile(path, "left behind");
    if (t.old) {
      // An hour old, against the 600 seconds given to the clean-up; UTIME_OMIT leaves the access
      // time alone.
      const timespec times[2] = {{0, UTIME_OMIT}, {wallClockSeconds() - 3600, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    if (t.held) {
      // flock locks belong to the open file description, so this one conflicts with the clean-up's
      // own open even within one process. Closing it before the checks would release the lock.
      holders.push_back(::open(path.c_str(), O_RDONLY));
      ASSERT_EQ(::flock(holders.back(), LOCK_EX), 0);
    }
  }
  removeStaleTemporaries(place, std::chrono::seconds(600));
  for (const auto& t : temporaries) {
    EXPECT_EQ(fileExists(dir.file(t.name)), !t.removed) << t.name;
  }
  for (const int fd : holders) ::close(fd);
}

}  // namespace
