/*
 * Checks PlaylistStore against real files in a temporary directory. A typical test writes records,
 * builds a store in an inner block, adds songs, and reads the file's bytes after the block,
 * because the destructor saves. Overlapping runs are imitated by stores alive at the same time:
 * what counts is which one loads first and which one saves first. Failures come from a replaced
 * read call, limited writes, a lock held elsewhere or process limits; those limits are set in a
 * forked child, so that the test process keeps its own.
 */
#include "store/playlist_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/file_lock.h"
#include "platform/file_read.h"
#include "platform/file_replace.h"
#include "platform/side_file.h"
#include "tests/support/failing_writes.h"
#include "tests/support/manual_clock.h"
#include "tests/support/station_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Entries with the same number are equal, so ranges that overlap share songs: (2, 2) and (3, 2)
// both hold number 3. A record with a one-digit number takes 12 + 2 + 8 + 4 = 26 bytes.
std::vector<PlaylistEntry> numberedEntries(int first, int count) {
  std::vector<PlaylistEntry> entries;
  for (int i = first; i < first + count; ++i) {
    entries.emplace_back("t" + std::to_string(i), "artist " + std::to_string(i), "song");
  }
  return entries;
}

// What a save leaves: the store and its lock file.
const std::vector<std::string> kStoreAndLock = {"playlists", "playlists.lock"};
// This user's pending file.
const std::string kPendingName = userSideFileName("playlists", kPendingSuffix);

// GoogleTest builds a new fixture for each test, so no test sees the files of another.
class PlaylistStoreTest : public ::testing::Test {
 protected:
  std::string storePath() const { return dir.file("playlists"); }
  TempDir dir;
};

TEST_F(PlaylistStoreTest, ComposesThePathBesideTheDirectory) {
  EXPECT_EQ(PlaylistStore(dir.path()).filePath(), dir.path() + "/playlists");
  // The root must not give a doubled slash, and the empty path below must stay relative. These
  // temporary stores also save when destroyed, but with nothing added that writes no file.
  EXPECT_EQ(PlaylistStore(boost::filesystem::path("/")).filePath(), "/playlists");
  EXPECT_EQ(PlaylistStore(boost::filesystem::path()).filePath(), "playlists");
}

TEST_F(PlaylistStoreTest, MissingFileGivesEmptyStoreAndNoFileUnlessSomethingIsAdded) {
  {
    PlaylistStore store(dir.path());
    EXPECT_TRUE(store.entries().empty());
  }
  EXPECT_FALSE(fileExists(storePath()));
  {
    PlaylistStore store(dir.path());
    EXPECT_TRUE(store.add("10:04", "ABC", "xy"));
  }
  EXPECT_EQ(readFile(storePath()), recordsOf({PlaylistEntry("10:04", "ABC", "xy")}));
}

TEST_F(PlaylistStoreTest, CutFileLoadsTheWholeRecordsBeforeTheCut) {
  const std::vector<PlaylistEntry> stored = {{"10:00", "A", "a"}, {"10:04", "ABC", "xy"}};
  const std::string whole = recordsOf(stored);
  const std::size_t lastStart = recordsOf({stored[0]}).size();
  // The first record is 19 bytes and both are 41. The cuts run from 19, where the second record is
  // wholly gone, to 41, where nothing is missing.
  for (std::size_t cut = lastStart; cut <= whole.size(); ++cut) {
    writeFile(storePath(), whole.substr(0, cut));
    PlaylistStore store(dir.path());
    const std::size_t want = cut == whole.size() ? 2 : 1;
    ASSERT_EQ(store.entries().size(), want) << "cut at " << cut;
    EXPECT_EQ(store.entries()[0], stored[0]);
  }
}

TEST_F(PlaylistStoreTest, EmptyFileStaysEmptyWhenNothingIsAdded) {
  writeFile(storePath(), "");
  {
    PlaylistStore store(dir.path());
    EXPECT_TRUE(store.entries().empty());
  }
  // An empty file is a valid store without songs, and a run that adds nothing must neither remove
  // it nor fill it.
  EXPECT_TRUE(fileExists(storePath()));
  EXPECT_EQ(readFile(storePath()), "");
}

TEST_F(PlaylistStoreTest, LoadsAnyNumberButSavesTheNewestHundred) {
  const std::vector<PlaylistEntry> stored = numberedEntries(0, 150);
  writeFile(storePath(), recordsOf(stored));
  struct stat before = {};
  ASSERT_EQ(::stat(storePath().c_str(), &before), 0);
  {
    PlaylistStore store(dir.path());
    EXPECT_EQ(store.entries().size(), 150u);
  }
  struct stat after = {};
  ASSERT_EQ(::stat(storePath().c_str(), &after), 0);
  // Both checks are needed: a file renamed into place has another inode, while one written in
  // place keeps its inode but gets a new modification time.
  EXPECT_EQ(after.st_ino, before.st_ino) << "a store without adds must not be rewritten";
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(readFile(storePath()), recordsOf(stored));

  {
    PlaylistStore store(dir.path());
    EXPECT_TRUE(store.add("new1", "x", "y"));
    EXPECT_TRUE(store.add("new2", "x", "y"));
  }
  // 150 stored and 2 new songs make 152, so the oldest 52 go and 98 old ones stay beside the new.
  std::vector<PlaylistEntry> want(stored.begin() + 52, stored.end());
  want.emplace_back("new1", "x", "y");
  want.emplace_back("new2", "x", "y");
  EXPECT_EQ(readFile(storePath()), recordsOf(want));
}

TEST_F(PlaylistStoreTest, DuplicateCheckEndsWithTheFirstNewSong) {
  writeFile(storePath(), recordsOf({{"10:00", "A", "a"}, {"10:04", "B", "b"}}));
  PlaylistStore store(dir.path());
  // A refused song leaves the store unchanged and the check on, which is why the next duplicate is
  // refused as well.
  EXPECT_FALSE(store.add("10:04", "B", "b"));
  EXPECT_FALSE(store.changed());
  EXPECT_TRUE(store.checksDuplicates());
  EXPECT_FALSE(store.add("10:00", "A", "a")) << "any stored entry counts, however old";
  EXPECT_TRUE(store.add("10:04 ", "B", "b")) << "a trailing blank makes another time";
  EXPECT_FALSE(store.checksDuplicates());
  // The store now holds this song twice. Once one song has been appended, the rest are taken as
  // new without a search.
  EXPECT_TRUE(store.add("10:04", "B", "b")) << "after the first new song nothing is checked";
  EXPECT_TRUE(store.changed());
  ASSERT_EQ(store.entries().size(), 4u);
  EXPECT_EQ(store.entries()[3].time, "10:04");
}

TEST_F(PlaylistStoreTest, StoredTimeOfAnotherSongIsNoDuplicate) {
  // A time of day comes back every day: yesterday's song at the same time
  // must not hide today's.
  const std::vector<PlaylistEntry> stored = {{"00:37", "Yesterday Band", "Old Song"},
                                             {"00:41", "B", "b"}};
  // The fourth case moves a letter from artist to title, so the joined text is the same and only
  // the field lengths tell the songs apart.
  const struct {
    PlaylistEntry offered;
    bool added;
  } cases[] = {
      {{"00:37", "Neuschnee", "Polarlicht"}, true},
      {{"00:37", "Yesterday Band", "Old Song "}, true},
      {{"00:37", "yesterday band", "Old Song"}, true},
      {{"00:37", "Yesterday Ban", "dOld Song"}, true},
      {{"00:37", "Yesterday Band", "Old Song"}, false},
      {{"00:41", "B", "b"}, false},
  };
  for (const auto& c : cases) {
    writeFile(storePath(), recordsOf(stored));
    {
      PlaylistStore store(dir.path());
      EXPECT_EQ(store.add(c.offered.time, c.offered.artist, c.offered.title), c.added)
          << c.offered.artist << '/' << c.offered.title;
      // The check ends exactly when a song is appended; a duplicate leaves it on.
      EXPECT_EQ(store.checksDuplicates(), !c.added) << c.offered.artist << '/' << c.offered.title;
    }
    // Compared after the store is gone, so this covers the save too: a refused song must leave the
    // file's bytes as they were.
    std::vector<PlaylistEntry> want = stored;
    if (c.added) want.push_back(c.offered);
    EXPECT_EQ(readFile(storePath()), recordsOf(want)) << c.offered.artist << '/' << c.offered.title;
  }
}

TEST_F(PlaylistStoreTest, DuplicateCheckIsCaseSensitiveAndEndsOnEmptyStore) {
  {
    PlaylistStore store(dir.path());
    EXPECT_TRUE(store.add("1pm", "", ""));
    EXPECT_FALSE(store.checksDuplicates()) << "the first add on an empty store ends the check";
  }
  // The check belongs to a store object, not to the file: it is on again here, and "1PM" passes
  // only because it differs from the stored "1pm" in case.
  PlaylistStore store(dir.path());
  EXPECT_TRUE(store.add("1PM", "", ""));
}

TEST_F(PlaylistStoreTest, DamagedLengthEndsTheLoadThere) {
  const std::vector<PlaylistEntry> good = {{"10:00", "A", "a"}, {"10:04", "B", "b"}};
  // The damaged tail is 14 bytes, a 4-byte length and ten characters. The two good records before
  // it must still load.
  writeFile(storePath(), recordsOf(good) + std::string("\xFF\xFF\xFF\xFF"
                                                       "more bytes",
                                                       14));
  // Under a 1 GiB address-space limit a 4 GiB allocation would fail; the
  // sanitizers reserve far more than that, so the limit is set only without them.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    // Soft and hard limit are both lowered, which an unprivileged process cannot undo; hence the
    // child. It reports through its exit status and leaves with _exit, so that destructors of
    // objects copied from the parent do not run.
    struct rlimit limit = {1ul << 30, 1ul << 30};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    PlaylistStore store(dir.path());
    ::_exit(store.entries() == good ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the load crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PlaylistStoreTest, SaveBrokenOffByFileSizeLimitKeepsTheOldHistory) {
  const std::vector<PlaylistEntry> old = numberedEntries(0, 20);
  const std::string oldBytes = recordsOf(old);
  writeFile(storePath(), oldBytes);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    {
      // The inner block matters: _exit runs no destructors, so the store has to go out of scope
      // first for its save to happen.
      PlaylistStore store(dir.path());
      store.add("new", std::string(64 * 1024, 'a'), "big");
      // Set after loading and adding, so that only the save meets it. The old file of 540 bytes
      // fits under 4096, the new one of about 66,000 does not. Writing past this limit raises
      // SIGXFSZ, which ends a process that does not deal with it.
      struct rlimit limit = {4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "the failed save must be silent, not a signal";
  EXPECT_EQ(readFile(storePath()), oldBytes);
  // The lock file stays after a save, failed or not.
  EXPECT_EQ(listDirectory(dir.path()), kStoreAndLock) << "the temporary file must be gone";
  PlaylistStore reloaded(dir.path());
  EXPECT_EQ(reloaded.entries(), old);
}

TEST_F(PlaylistStoreTest, StoreFileThatIsADirectoryIsLeftAlone) {
  ASSERT_EQ(::mkdir(storePath().c_str(), 0755), 0);
  {
    PlaylistStore store(dir.path());
    EXPECT_TRUE(store.entries().empty());
    // Adding works in memory even though this song can never reach the disk.
    EXPECT_TRUE(store.add("10:00", "a", "b"));
  }
  struct stat status = {};
  ASSERT_EQ(::stat(storePath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  // No lock file either: a store that was not read whole gives up its save before it takes the
  // lock.
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"playlists"});
}

// Stands for a disk that fails after the first 40 bytes of the file.
ssize_t readFailingAfter40Bytes(int fd, void* buffer, std::size_t size) {
  // The position is asked from the descriptor, so the function needs no state of its own and works
  // for reads of any size.
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at >= 40) {
    errno = EIO;
    return -1;
  }
  // At least one byte is asked for here, since the position is below 40. A result of 0 would look
  // like the end of the file instead of an error.
  return ::read(fd, buffer, std::min<std::size_t>(size, static_cast<std::size_t>(40 - at)));
}

TEST_F(PlaylistStoreTest, FileThatCouldNotBeReadIsNeverWrittenOver) {
  const std::vector<PlaylistEntry> stored = numberedEntries(0, 5);
  writeFile(storePath(), recordsOf(stored));
  fileReadCall = readFailingAfter40Bytes;
  {
    PlaylistStore store(dir.path());
    // The replaced call is global. It is put back once the constructor has loaded, so the save
    // would find a file it can read and must still refuse to write it.
    fileReadCall = ::read;
    // Of the 40 bytes read, the first record takes 26; the other 14 are a cut second record and
    // are dropped.
    EXPECT_EQ(store.entries(), numberedEntries(0, 1)) << "the whole records before the error";
    EXPECT_TRUE(store.add("new", "x", "y"));
  }
  fileReadCall = ::read;
  EXPECT_EQ(readFile(storePath()), recordsOf(stored));
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"playlists"});
}

TEST_F(PlaylistStoreTest, OnlyARegularFileIsAStore) {
  // Each kind would do harm if opened and read like a file: a FIFO can block until someone writes
  // to it, /dev/zero never ends, and /dev/null looks like an empty store that may be replaced.
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
      {"a link to /dev/zero",
       [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
      {"a link to /dev/null",
       [](const std::string& path) { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); }},
  };
  for (const auto& c : cases) {
    ::unlink(storePath().c_str());
    c.make(storePath());
    struct stat before = {};
    // An ASSERT inside the lambda only leaves the lambda, so this check is what stops the test
    // when the file was not made. lstat looks at the link itself, not at its target.
    ASSERT_EQ(::lstat(storePath().c_str(), &before), 0) << c.name;
    {
      PlaylistStore store(dir.path());
      EXPECT_TRUE(store.entries().empty()) << c.name;
      EXPECT_TRUE(store.add("10:00", "a", "b")) << c.name;
    }
    struct stat after = {};
    ASSERT_EQ(::lstat(storePath().c_str(), &after), 0) << c.name;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"playlists"}) << c.name;
  }
  struct stat null = {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  // A save that followed the link with enough rights could have put a regular file in the device's
  // place.
  EXPECT_TRUE(S_ISCHR(null.st_mode));
}

TEST_F(PlaylistStoreTest, OverlappingRunsKeepEachOthersSongs) {
  const std::vector<PlaylistEntry> stored = numberedEntries(0, 3);
  const PlaylistEntry shared("s", "both runs", "found this");
  // In the third case the file still begins with what was loaded and nothing is pending, so
  // contentsOver takes its short path without a merge.
  const struct {
    const char* name;
    std::vector<PlaylistEntry> otherAdds;
    std::vector<PlaylistEntry> ownAdds;
    std::vector<PlaylistEntry> want;
  } cases[] = {
      {"different songs",
       {{"o1", "other", "1"}, {"o2", "other", "2"}},
       {{"m1", "mine", "1"}},
       {stored[0],
        stored[1],
        stored[2],
        {"o1", "other", "1"},
        {"o2", "other", "2"},
        {"m1", "mine", "1"}}},
      {"a song both runs found is kept once",
       {shared},
       {shared, {"m1", "mine", "1"}},
       {stored[0], stored[1], stored[2], shared, {"m1", "mine", "1"}}},
      {"the other run added nothing: exactly the single run's save",
       {},
       {{"m1", "mine", "1"}},
       {stored[0], stored[1], stored[2], {"m1", "mine", "1"}}},
  };
  for (const auto& c : cases) {
    writeFile(storePath(), recordsOf(stored));
    // Held by pointer so that its end can be chosen: it loads first and saves last, which makes
    // its view of the file outdated by the time it saves.
    auto mine = std::make_unique<PlaylistStore>(dir.path());
    mine->endDuplicateCheck();
    {
      PlaylistStore other(dir.path());
      other.endDuplicateCheck();
      for (const PlaylistEntry& e : c.otherAdds) other.add(e.time, e.artist, e.title);
    }
    for (const PlaylistEntry& e : c.ownAdds) mine->add(e.time, e.artist, e.title);
    // The save finds the three loaded songs and the other run's, then adds its own where the file
    // lacks them. In the second case the shared song is already there, so only "m1" is appended.
    mine.reset();
    EXPECT_EQ(readFile(storePath()), recordsOf(c.want)) << c.name;
  }

  // The merged file holds the newest hundred, other run's songs first.
  writeFile(storePath(), recordsOf(numberedEntries(0, 99)));
  {
    PlaylistStore mine(dir.path());
    mine.endDuplicateCheck();
    {
      PlaylistStore other(dir.path());
      other.endDuplicateCheck();
      other.add("o", "other", "");
    }
    mine.add("m1", "mine", "");
    mine.add("m2", "mine", "");
  }
  // 99 loaded songs, one from the other run and two of its own make 102. Numbers 0 and 1 are
  // dropped, and 2 to 98 remain, 97 songs.
  std::vector<PlaylistEntry> want = numberedEntries(2, 97);
  want.emplace_back("o", "other", "");
  want.emplace_back("m1", "mine", "");
  want.emplace_back("m2", "mine", "");
  EXPECT_EQ(readFile(storePath()), recordsOf(want));
}

TEST_F(PlaylistStoreTest, SaveThatCannotGetTheLockLeavesItsSongsForTheNextSave) {
  const std::vector<PlaylistEntry> stored = numberedEntries(0, 2);
  writeFile(storePath(), recordsOf(stored));
  {
    // The holder is in this same process, so the lock has to exclude a second FileLock here as it
    // would another process.
    const FileLock heldElsewhere(storePath(), std::chrono::milliseconds(0));
    ASSERT_TRUE(heldElsewhere.held());
    const ManualClock clock;
    {
      PlaylistStore store(dir.path());
      store.add("new", "x", "y");
      // The destructor calls save() again, but gets the stored outcome and does not wait for the
      // lock a second time.
      EXPECT_EQ(store.save(), SaveOutcome::pending);
    }
    const auto waited = clock.elapsed();
    EXPECT_GE(waited, kSaveLockWait);
    EXPECT_LT(waited, kSaveLockWait + std::chrono::seconds(5));
    EXPECT_EQ(readFile(storePath()), recordsOf(stored)) << "the holder's file is not written";
    // The user id's digits sort before the "l" of "lock", which puts the pending file in the
    // middle.
    ASSERT_EQ(listDirectory(dir.path()),
              (std::vector<std::string>{"playlists", kPendingName, "playlists.lock"}));
  }
  // The next save takes the pending song in, after its own.
  {
    PlaylistStore store(dir.path());
    store.add("later", "z", "w");
    EXPECT_EQ(store.save(), SaveOutcome::saved);
  }
  std::vector<PlaylistEntry> want = stored;
  // The pending song goes ahead of "later" because its batch carries the earlier clock; a run's
  // own songs follow batches no later than itself.
  want.emplace_back("new", "x", "y");
  want.emplace_back("later", "z", "w");
  EXPECT_EQ(readFile(storePath()), recordsOf(want));
  // The pending file is removed once its songs are in the store, or the next save would take them
  // in again.
  EXPECT_EQ(listDirectory(dir.path()), kStoreAndLock);
}

TEST_F(PlaylistStoreTest, SavesOfTheSameSongsWhileTheLockIsHeldLeaveThemOnce) {
  const ManualClock clock;
  const std::vector<PlaylistEntry> stored = numberedEntries(0, 2);
  writeFile(storePath(), recordsOf(stored));
  const FileLock heldElsewhere(storePath(), std::chrono::milliseconds(0));
  ASSERT_TRUE(heldElsewhere.held());
  // The rounds build on each other through the pending file and must run in this order. In the
  // last, songs 3 and 4 are offered while 2 and 3 wait, so only 4 is added and 2, 3, 4 are
  // pending.
  const struct Case {
    const char* name;
    std::vector<PlaylistEntry> added;
    std::vector<PlaylistEntry> pending;
  } cases[] = {
      {"the first save", numberedEntries(2, 2), numberedEntries(2, 2)},
      {"the same songs again", numberedEntries(2, 2), numberedEntries(2, 2)},
      {"one of them and a new one", numberedEntries(3, 2), numberedEntries(2, 3)},
  };
  for (const Case& c : cases) {
    PlaylistStore store(dir.path());
    for (const PlaylistEntry& entry : c.added) store.add(entry.time, entry.artist, entry.title);
    EXPECT_EQ(store.save(), SaveOutcome::pending) << c.name;
    EXPECT_EQ(listDirectory(dir.path()),
              (std::vector<std::string>{"playlists", kPendingName, "playlists.lock"}))
        << c.name;
    std::size_t end = 0;
    std::string pending;
    // The file may hold several batches, one for each save that added something, so their records
    // are joined before they are compared.
    for (const PendingBatch& batch : readBatches(readFile(dir.file(kPendingName)), end)) {
      pending += batch.records;
    }
    EXPECT_EQ(pending, recordsOf(c.pending)) << c.name;
  }
  EXPECT_EQ(readFile(storePath()), recordsOf(stored)) << "the holder's file is not written";
}

TEST_F(PlaylistStoreTest, HardLinkedStoreThatCannotBeWrittenWholeKeepsEveryOldRecord) {
  const std::string old = recordsOf(numberedEntries(0, 100));
  // Each case fails before the 38 bytes of the two new records are all written.
  const struct {
    // Each new record is 12 + 5 + 1 + 1 = 19 bytes. A budget of 30 lets the first through whole
    // and breaks off in the second, yet neither may remain.
    int error;
    std::size_t budget;
  } cases[] = {{EIO, 0}, {EIO, 5}, {ENOSPC, 12}, {ENOSPC, 30}, {EFBIG, 17}, {EIO, 37}};
  for (const auto& c : cases) {
    const std::string trace = std::string(strerror(c.error)) + " after " + std::to_string(c.budget);
    ::unlink(storePath().c_str());
    ::unlink(dir.file("second-name").c_str());
    writeFile(storePath(), old);
    // A rename would separate the two names, so such a file has to be written in place, and a
    // failed write has to be undone there.
    ASSERT_EQ(::link(storePath().c_str(), dir.file("second-name").c_str()), 0);
    {
      PlaylistStore store(dir.path());
      store.add("new 1", "x", "y");
      store.add("new 2", "x", "y");
      // Declared after the store, so it ends first. The destructor then does not retry the save
      // with working writes, because the first call's outcome stands.
      const FailingWrites failing(c.budget, c.error);
      EXPECT_EQ(store.save(), SaveOutcome::failed) << trace;
    }
    EXPECT_EQ(readFile(storePath()), old) << trace;
    EXPECT_EQ(readFile(dir.file("second-name")), old) << trace;
  }
  // Written whole, it keeps them too: only the new records are added.
  {
    PlaylistStore store(dir.path());
    store.add("new 1", "x", "y");
    EXPECT_EQ(store.save(), SaveOutcome::saved);
  }
  // 101 records, more than a save normally keeps: here the file is only added to, and old records
  // are not dropped.
  std::vector<PlaylistEntry> want = numberedEntries(0, 100);
  want.emplace_back("new 1", "x", "y");
  EXPECT_EQ(readFile(dir.file("second-name")), recordsOf(want));
}

TEST_F(PlaylistStoreTest, StoreSwappedForASymlinkAfterLoadingIsNotWrittenThrough) {
  TempDir shared;
  TempDir home;
  const std::string history = shared.file("history");
  const std::string victim = home.file(".bashrc");
  writeFile(history, recordsOf(numberedEntries(0, 3)));
  writeFile(victim, "alias ls='ls -F'\n");
  ASSERT_EQ(::symlink(history.c_str(), storePath().c_str()), 0);
  {
    PlaylistStore store(dir.path());
    ASSERT_EQ(store.entries().size(), 3u);
    store.add("new", "x", "y");
    // The swap comes between load and save. The store's place was resolved to "history" when it
    // was built, and that name now leads to the victim.
    ASSERT_EQ(::rename(history.c_str(), shared.file("moved").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), history.c_str()), 0);
    // The file in place is no longer the one that was loaded, so the song is left pending instead
    // of being written through the link.
    EXPECT_EQ(store.save(), SaveOutcome::pending);
  }
  EXPECT_EQ(readFile(victim), "alias ls='ls -F'\n");
  // The renamed file is not chased either: it keeps its three songs without the new one.
  EXPECT_EQ(readFile(shared.file("moved")), recordsOf(numberedEntries(0, 3)));
}

// How much address space the process has mapped, in bytes.
std::size_t mappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  // The first number in statm is the total program size, counted in pages.
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST_F(PlaylistStoreTest, SaveThatRunsOutOfMemoryLeavesTheOldFileAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer cannot run under an address-space limit";
#endif
  const std::string old = recordsOf(numberedEntries(0, 100));
  writeFile(storePath(), old);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    {
      PlaylistStore store(dir.path());
      // The song fits; the save's copy of it does not.
      store.add("new", std::string(64 << 20, 'a'), "big");
      // 16 MiB above what is mapped leaves room for the save's small allocations, but not for
      // another copy of the 64 MiB artist. The limit is relative because the process's own size is
      // not known beforehand.
      const rlim_t ceiling = mappedBytes() + (16 << 20);
      struct rlimit limit = {ceiling, ceiling};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An exception that left the destructor would end the child by a signal, so a normal exit shows
  // that save() caught it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed save is silent";
  EXPECT_EQ(readFile(storePath()), old);
  // The lock file shows that the save had begun; neither a temporary nor a pending file may be
  // left beside it.
  EXPECT_EQ(listDirectory(dir.path()), kStoreAndLock);
}

}  // namespace
