#include "app/store_location.h"

#include <chrono>
#include <iostream>
#include <string>

#include "history/history_database.h"
#include "history/history_recorder.h"
#include "history/history_recording.h"
#include "platform/clock.h"
#include "platform/executable_path.h"
#include "platform/state_directory.h"

namespace {

// The directory under the user's state directory that holds the store where
// none can be kept beside the executable.
constexpr const char* kStateSubdirectory = "VantiroPlaylist";
constexpr const char* kSaveFailedText = "VantiroPlaylist: the new songs could not be saved in ";
constexpr const char* kLockRefusedText = "VantiroPlaylist: not using the lock file ";
constexpr const char* kLockRefusedReason =
    ", a link or a file of a user who may not write the store; this user's runs lock a lock "
    "file of their own beside it\n";

#if defined(VANTIRO_STATE_LOCATION_STATE_DIRECTORY)
constexpr bool kAlwaysStateDirectory = true;
#else
constexpr bool kAlwaysStateDirectory = false;
#endif

// A lock file that is not trusted is told once in a process, not at every poll.
bool lockRefusalTold = false;

}  // namespace

StoreLocation storeLocation() {
  // The store lies beside the real program file, wherever it is started from,
  // unless the files there are another user's that this user may not write:
  // a copy installed for all users (in /usr/bin, say) keeps each user's
  // store and history in that user's state directory.
  StoreLocation location{boost::filesystem::path(runningExecutablePath()).parent_path()};
  const std::string beside = (location.directory / kStoreFileName).generic_string();
  const std::string history = (location.directory / kHistoryFileName).generic_string();
  const std::string directory = location.directory.empty() ? "." : location.directory.string();
  // The store tells whose files they are; without one, the history does.
  const bool others =
      entryExists(beside) ? othersAndNotWritable(beside) : othersAndNotWritable(history);
  if (!kAlwaysStateDirectory && !others && (entryExists(beside) || canCreateIn(directory))) {
    return location;
  }
  const std::string state = userStateDirectory();
  if (state.empty()) return location;
  return {boost::filesystem::path(state) / kStateSubdirectory, true};
}

SaveOutcome saveAtEndOfRun(PlaylistStore& store, const StoreLocation& location,
                           bool takeInPending) {
  const SaveOutcome saved = store.save(takeInPending, location.saveLockWait);
  if (!store.refusedLockFile().empty() && !lockRefusalTold) {
    std::cerr << kLockRefusedText << store.refusedLockFile() << kLockRefusedReason << std::flush;
    lockRefusalTold = true;
  }
  if (saved == SaveOutcome::failed || saved == SaveOutcome::outOfMemory) {
    std::cerr << kSaveFailedText << store.savedPath() << '\n' << std::flush;
  }
  return saved;
}

bool recordRunInHistory(const StoreLocation& location, const PageSongs& songs,
                        const std::optional<std::string>& show) {
  return recordHistory(location.directory.string(), playsOfRun(songs, show, wallClockSeconds()));
}
