// The built program's saves where other users share the store's directory
// or the program: a lock held or planted by someone who may not write the
// store, planted pending files, two users sharing one store, a run stopped
// while it holds its pending file, and a copy installed for all users. No
// one who may not write the store holds a save up, makes it write elsewhere
// or loses a song. Tests that need a second user run when root (as nobody,
// uid 65534, and uid 65533) and are skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"
#include "platform/side_file.h"
#include "store/pending_songs.h"
#include "store/playlist_entry.h"
#include "store/playlist_store.h"
#include "tests/support/changing_station.h"
#include "tests/support/fault_run_support.h"
#include "tests/support/program_copy_fixture.h"
#include "tests/support/run_process.h"
#include "tests/support/station_fixture.h"
#include "tests/support/station_simulator.h"
#include "tests/support/temp_dir.h"

namespace {

const std::vector<PlaylistEntry> kStored = {{"11:00", "Archiv", "Eins"},
                                            {"11:04", "Archiv", "Zwei"}};
const std::string kLockRefused = "VantiroPlaylist: not using the lock file ";
const std::string kSaveFailed = "VantiroPlaylist: the new songs could not be saved";
constexpr uid_t kNobody = 65534;
constexpr uid_t kSecondUser = 65533;

std::vector<std::string> asUser(uid_t user) {
  return {"setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
          "--clear-groups"};
}

// Runs the rest of the command line with standard error joined to the output.
const std::vector<std::string> kWithStandardError = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::vector<std::string> pendingFiles(const std::string& directory) {
  std::vector<std::string> pending;
  for (const std::string& name : listDirectory(directory)) {
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pending") == 0 &&
        name.rfind(kStoreFileName, 0) == 0) {
      pending.push_back(name);
    }
  }
  return pending;
}

// The time of each line that `list` printed.
std::string listedTimes(const std::string& output) {
  std::string times;
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t end = output.find('\n', at);
    times += output.substr(at, 5) + " ";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return times;
}

struct stat statusOf(const std::string& path) {
  struct stat status = {};
  ::lstat(path.c_str(), &status);
  return status;
}

// Holds an exclusive flock on `path` while it lives, as a process of another
// user (or a stopped run) would; nothing where the path cannot be opened.
class Holder {
 public:
  explicit Holder(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    if (fd_.fd() >= 0) held_ = ::flock(fd_.fd(), LOCK_EX | LOCK_NB) == 0;
  }
  bool held() const { return held_; }

 private:
  Descriptor fd_;
  bool held_ = false;
};

class StoreUsersTest : public ProgramCopyTest {
 protected:
  void SetUp() override {
    ProgramCopyTest::SetUp();
    // Saves wait for the lock a short while, so that a stall shows in seconds.
    program = installProgramCopy(VANTIRO_SHORT_LIMITS_PROGRAM, dir.path());
  }
  bool root() const { return ::geteuid() == 0; }
};

TEST_F(StoreUsersTest, NoOneWhoMayNotWriteTheStoreHoldsASaveUpOrSteersIt) {
  TempDir elsewhere;
  const std::string victim = elsewhere.file("victim");
  const std::string lock = storePath() + kLockFileSuffix;
  const struct {
    const char* name;
    bool needsRoot;
    std::function<void()> plant;
    bool refused;
  } cases[] = {
      {"the directory, locked by someone who may read it", false, [] {}, false},
      {"a lock file of a user who may not write the store, held by that user", true,
       [&] {
         writeFile(lock, "");
         ASSERT_EQ(::chown(lock.c_str(), kNobody, kNobody), 0);
         ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
       },
       true},
      {"a link to another file in the lock file's place", false,
       [&] { ASSERT_EQ(::symlink(victim.c_str(), lock.c_str()), 0); }, true},
      {"a link to a file that does not exist yet", false,
       [&] { ASSERT_EQ(::symlink(elsewhere.file("made").c_str(), lock.c_str()), 0); }, true},
      {"a FIFO in the lock file's place", false,
       [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0); }, true},
  };
  // A shared directory with the sticky bit, where anyone may plant a file.
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  for (const auto& c : cases) {
    if (c.needsRoot && !root()) continue;
    ChangingStation station;
    writeFile(victim, "the victim's own");
    ::unlink(lock.c_str());
    ::unlink(dir.file(userSideFileName(kStoreFileName, kLockFileSuffix)).c_str());
    writeFile(storePath(), recordsOf(kStored));
    ASSERT_EQ(::chmod(storePath().c_str(), 0644), 0);
    c.plant();
    const Holder directoryHeld(dir.path());
    ASSERT_TRUE(directoryHeld.held()) << c.name;
    const Holder lockHeld(lock);

    options.prefix = kWithStandardError;
    const ProcessResult first = run({"station", station.host()});
    const ProcessResult second = run({"station", station.host()});
    EXPECT_EQ(first.exitCode, 0) << c.name;
    EXPECT_EQ(second.exitCode, 0) << c.name;
    EXPECT_EQ(storeBytes(), recordsOf(joined(kStored, songsOfHours(0, 1)))) << c.name;
    EXPECT_EQ(pendingFiles(dir.path()), std::vector<std::string>()) << c.name;
    EXPECT_EQ(occurrences(first.output, kLockRefused + lock + ","), c.refused ? 1u : 0u)
        << c.name << first.output;
    EXPECT_EQ(occurrences(first.output, kSaveFailed), 0u) << c.name << first.output;
    EXPECT_EQ(readFile(victim), "the victim's own") << c.name;
    EXPECT_FALSE(fileExists(elsewhere.file("made"))) << c.name;
  }
}

TEST_F(StoreUsersTest, APlantedPendingFileIsSkippedUnreadAndItsNameTakesNoSongs) {
  // Sparse: they cost the disk nothing. Another user's where the test is
  // root; this user's own otherwise, which only their size keeps out.
  const std::string own = dir.file(userSideFileName(kStoreFileName, kPendingSuffix));
  const std::string older = dir.file("playlists.0123456789abcdef.pending");
  const struct {
    std::string path;
    off_t size;
  } planted[] = {{own, off_t{64} << 30}, {older, off_t{4} << 30}};
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  for (const auto& p : planted) {
    writeFile(p.path, "");
    ASSERT_EQ(::truncate(p.path.c_str(), p.size), 0);
    if (root()) {
      ASSERT_EQ(::chown(p.path.c_str(), kNobody, kNobody), 0);
    }
  }
  ChangingStation station;
  writeFile(storePath(), recordsOf(kStored));
  TempDir scratch;
  const struct {
    const char* name;
    bool lockHeld;
  } cases[] = {{"a run that saves", false},
               {"a run under a held lock", true},
               {"a run that takes in what the one before left", false}};
  for (const auto& c : cases) {
    std::unique_ptr<FileLock> held;
    if (c.lockHeld) {
      held = std::make_unique<FileLock>(storePath(), std::chrono::milliseconds(0));
      ASSERT_TRUE(held->held());
    }
    const MeasuredRun measured =
        runMeasured(program, {"station", station.host()}, options, scratch.file("rss"));
    std::printf("[ store    ] planted pending files, %s: %.2f s, peak RSS %ld KiB\n", c.name,
                measured.seconds, measured.peakRssKiB);
    EXPECT_EQ(measured.result.exitCode, 0) << c.name;
    EXPECT_LT(measured.seconds, 5.0) << c.name;
    if (measured.peakRssKiB > 0 && !builtWithAddressSanitizer()) {
      EXPECT_LT(measured.peakRssKiB, 64 * 1024) << c.name;
    }
    for (const auto& p : planted) EXPECT_EQ(statusOf(p.path).st_size, p.size) << c.name;
  }
  // The held run's songs waited under a name no one could foresee, and came
  // in before the songs of the run that took them in.
  EXPECT_EQ(storeBytes(), recordsOf(joined(kStored, songsOfHours(0, 2))));
  EXPECT_EQ(pendingFiles(dir.path()).size(), 2u) << "the planted files alone";
}

TEST_F(StoreUsersTest, TwoUsersWithUmask077InADirectoryNoneMayListKeepEachOthersSongs) {
  if (!canRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as two other users";
  ChangingStation station;
  writeFile(storePath(), recordsOf(kStored));
  ASSERT_EQ(::chmod(storePath().c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0333), 0);
  const auto options077 = [&](uid_t user) {
    ProcessOptions each = options;
    each.prefix = asUser(user);
    each.prefix.insert(each.prefix.end(), {"sh", "-c", "umask 077; exec \"$0\" \"$@\""});
    return each;
  };
  const std::vector<std::string> arguments = {"station", station.host(), "nohistory"};
  constexpr int kRunsEach = 15;
  std::vector<std::thread> runs;
  for (int i = 0; i < 2 * kRunsEach; ++i) {
    const ProcessOptions each = options077(i % 2 == 0 ? kNobody : kSecondUser);
    runs.emplace_back([&, each] { EXPECT_EQ(runProcess(program, arguments, each).exitCode, 0); });
  }
  for (std::thread& t : runs) t.join();
  // One more run of each takes in what that user's runs may have left pending.
  for (const uid_t user : {kNobody, kSecondUser}) {
    EXPECT_EQ(runProcess(program, arguments, options077(user)).exitCode, 0);
  }
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);

  const std::vector<PlaylistEntry> entries =
      PlaylistStore{boost::filesystem::path(dir.path())}.entries();
  ASSERT_EQ(entries.size(), kStored.size() + 3 * (2 * kRunsEach + 2));
  EXPECT_EQ(std::vector<PlaylistEntry>(entries.begin(), entries.begin() + 2), kStored);
  // Each run's songs once, together and in their order, whoever saved first.
  std::vector<bool> seen(2 * kRunsEach + 2, false);
  for (std::size_t at = kStored.size(); at + 3 <= entries.size(); at += 3) {
    const int hour = std::stoi(entries[at].time.substr(0, 2));
    ASSERT_LT(hour, static_cast<int>(seen.size()));
    EXPECT_FALSE(seen[static_cast<std::size_t>(hour)]) << "hour " << hour;
    seen[static_cast<std::size_t>(hour)] = true;
    EXPECT_EQ(std::vector<PlaylistEntry>(entries.begin() + static_cast<std::ptrdiff_t>(at),
                                         entries.begin() + static_cast<std::ptrdiff_t>(at + 3)),
              songsOfHour(hour));
  }
  EXPECT_EQ(statusOf(storePath() + kLockFileSuffix).st_mode & 07777, 0666u)
      << "whatever the umask of the run that made it";
  EXPECT_EQ(pendingFiles(dir.path()), std::vector<std::string>());
}

TEST_F(StoreUsersTest, WhatARunStillHoldsOutlivesTheCleanUpOfAnother) {
  ChangingStation station;
  writeFile(storePath(), recordsOf(kStored));
  const std::string pending = dir.file(userSideFileName(kStoreFileName, kPendingSuffix));
  const std::string temporary = dir.file("playlists.00000000000000a1.tmp");
  {
    // The first run finds the lock held: its songs wait.
    const FileLock heldElsewhere(storePath(), std::chrono::milliseconds(0));
    ASSERT_TRUE(heldElsewhere.held());
    ASSERT_EQ(run({"station", station.host()}).exitCode, 0);
  }
  ASSERT_EQ(pendingRecordsIn(dir.path()), recordsOf(songsOfHour(0)));
  // Its pending file and a temporary file, both long untouched, are still
  // held: by runs stopped while they wrote them.
  writeFile(temporary, recordsOf(kStored));
  const std::time_t hourAgo = std::time(nullptr) - 3600;
  for (const std::string& path : {pending, temporary}) {
    const timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  {
    const Holder pendingHeld(pending);
    const Holder temporaryHeld(temporary);
    ASSERT_TRUE(pendingHeld.held() && temporaryHeld.held());
    ASSERT_EQ(run({"station", station.host()}).exitCode, 0);
    EXPECT_EQ(storeBytes(), recordsOf(joined(kStored, songsOfHour(1))));
    EXPECT_EQ(pendingRecordsIn(dir.path()), recordsOf(songsOfHour(0)));
    EXPECT_TRUE(fileExists(temporary));
  }
  // Let go, they are taken in and cleaned up by the next save.
  ASSERT_EQ(run({"station", station.host()}).exitCode, 0);
  EXPECT_EQ(storeBytes(), recordsOf(joined(joined(joined(kStored, songsOfHour(1)), songsOfHour(0)),
                                           songsOfHour(2))))
      << "the held songs after those saved meanwhile, before the newer ones";
  EXPECT_FALSE(fileExists(pending));
  EXPECT_FALSE(fileExists(temporary));
}

TEST_F(StoreUsersTest, AStoreOfRootsBesideAnInstalledCopyIsNotAnotherUsersStore) {
  if (!canRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  // Installed as a package would be: root's directory, which others may read.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  TempDir state;
  makeStateDirectoryOf(state.path(), kNobody);
  const std::string stateStore = state.file("VantiroPlaylist/playlists");
  const std::string history = dir.file("history.sqlite");
  const struct {
    const char* name;
    mode_t storeMode;  // 0: no store, only a history
    bool besideIsTheirs;
  } cases[] = {
      {"root's store and history", 0644, false},
      {"root's history alone", 0, false},
      {"a store that root lets everyone write", 0666, true},
  };
  for (const auto& c : cases) {
    ChangingStation station;
    ::unlink(stateStore.c_str());
    ::unlink(storePath().c_str());
    ::unlink(history.c_str());
    // Root's own run of the installed copy.
    options.prefix.clear();
    ASSERT_EQ(run({"station", station.host()}).exitCode, 0) << c.name;
    ASSERT_TRUE(fileExists(history)) << c.name;
    if (c.storeMode == 0) {
      ::unlink(storePath().c_str());
    } else {
      ASSERT_EQ(::chmod(storePath().c_str(), c.storeMode), 0);
    }
    const std::string rootsStore = c.storeMode == 0 ? "" : recordsOf(songsOfHour(0));

    options.prefix = asUser(kNobody);
    options.prefix.insert(options.prefix.end(), {"env", "XDG_STATE_HOME=" + state.path()});
    options.prefix.insert(options.prefix.end(), kWithStandardError.begin(),
                          kWithStandardError.end());
    const ProcessResult saved = run({"station", station.host()});
    EXPECT_EQ(saved.exitCode, 0) << c.name;
    EXPECT_EQ(occurrences(saved.output, kSaveFailed), 0u) << c.name << saved.output;
    const std::string listed = listedTimes(run({"list"}).output);
    if (c.besideIsTheirs) {
      EXPECT_EQ(storeBytes(), recordsOf(songsOfHours(0, 1))) << c.name;
      EXPECT_FALSE(fileExists(stateStore)) << c.name;
      EXPECT_EQ(listed, "00:33 00:37 00:41 01:33 01:37 01:41 ") << c.name;
    } else {
      EXPECT_EQ(storeBytes(), rootsStore) << c.name;
      EXPECT_EQ(readFile(stateStore), recordsOf(songsOfHour(1))) << c.name;
      EXPECT_EQ(listed, "01:33 01:37 01:41 ") << c.name;
      EXPECT_TRUE(fileExists(state.file("VantiroPlaylist/history.sqlite"))) << c.name;
    }
    EXPECT_EQ(statusOf(history).st_uid, 0u) << c.name;
  }
}

TEST_F(StoreUsersTest, FollowingAnUnchangedPageUnderAHeldLockWhereNoneMayListLeavesOneFile) {
  const bool asNobody = root();
  if (asNobody && !canRunAsNobody()) GTEST_SKIP() << "root lists every directory; needs setpriv";
  StationSimulator station({std::string(VANTIRO_FIXTURE_DIR) + "/station"});
  writeFile(storePath(), recordsOf(kStored));
  if (asNobody) {
    ASSERT_EQ(::chown(storePath().c_str(), kNobody, kNobody), 0);
    options.prefix = asUser(kNobody);
  }
  const std::string pending = asNobody ? "playlists." + std::to_string(kNobody) + kPendingSuffix
                                       : userSideFileName(kStoreFileName, kPendingSuffix);
  {
    // Made before the directory is closed, and given to the store's owner.
    const FileLock heldElsewhere(storePath(), std::chrono::milliseconds(0));
    ASSERT_TRUE(heldElsewhere.held());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0333), 0);
    SpawnedProcess process(program, {"follow", "station", station.host()}, options);
    // Six polls, each waiting for the lock and leaving the same songs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (station.requests().size() < 12 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    process.sendSignal(SIGTERM);
    EXPECT_EQ(process.wait(10).signal, SIGTERM);
    ASSERT_GE(station.requests().size(), 12u);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(pendingFiles(dir.path()), std::vector<std::string>{pending});
    std::size_t end = 0;
    std::string records;
    for (const PendingBatch& batch : readBatches(readFile(dir.file(pending)), end)) {
      records += batch.records;
    }
    EXPECT_EQ(records, recordsOf(kPlaylistSongs)) << "the songs once";
    EXPECT_EQ(storeBytes(), recordsOf(kStored));
  }
  // Let go, the next run takes them in.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0333), 0);
  EXPECT_EQ(run({"station", station.host()}).exitCode, 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  EXPECT_EQ(storeBytes(), recordsOf(joined(kStored, kPlaylistSongs)));
  EXPECT_EQ(pendingFiles(dir.path()), std::vector<std::string>());
}

}  // namespace
