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
const std::string kSaveFailedText = "VantiroPlaylist: the new songs could not be saved in ";
const std::string kSavedAgainText = "VantiroPlaylist: the new songs are saved again in ";
const std::string kStateRefusedText = "VantiroPlaylist: not using the state directory ";
const std::string kStateRefusedConsequence =
    "; this run keeps no store and no history and only prints the station's songs\n";
const std::string kLockRefusedText = "VantiroPlaylist: not using the lock file ";
const std::string kLockRefusedReason =
    ", a link or a file of a user who may not write the store; this user's runs lock a lock "
    "file of their own beside it\n";

#if defined(VANTIRO_STATE_LOCATION_STATE_DIRECTORY)
constexpr bool kAlwaysStateDirectory = true;
#else
constexpr bool kAlwaysStateDirectory = false;
#endif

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
  StoreLocation inState{boost::filesystem::path(state) / kStateSubdirectory, true};
  for (const std::string& directory : {state, inState.directory.string()}) {
    const std::string why = stateDirectoryRefusal(directory);
    if (!why.empty()) {
      inState.refusal = kStateRefusedText + directory + ", which " + why + kStateRefusedConsequence;
      break;
    }
  }
  return inState;
}

SaveOutcome saveAtEndOfRun(PlaylistStore& store, const StoreLocation& location, bool takeInPending,
                           RunNotices& notices) {
  if (!location.refusal.empty()) {
    if (store.changed()) {
      notices.failed(RunNotices::Topic::stateDirectory, location.refusal, location.refusal);
    }
    return SaveOutcome::unchanged;
  }
  const SaveOutcome saved = store.save(takeInPending, location.saveLockWait);
  if (!store.refusedLockFile().empty()) {
    notices.failed(RunNotices::Topic::lock, store.refusedLockFile(),
                   kLockRefusedText + store.refusedLockFile() + kLockRefusedReason);
  }
  if (saved == SaveOutcome::failed || saved == SaveOutcome::outOfMemory) {
    notices.failed(RunNotices::Topic::store, store.savedPath(),
                   kSaveFailedText + store.savedPath() + '\n');
  } else if (saved == SaveOutcome::saved) {
    notices.recovered(RunNotices::Topic::store, kSavedAgainText + store.savedPath() + '\n');
  }
  return saved;
}

std::string historyOutcomeLine(const HistoryOutcome& outcome, const std::string& path) {
  std::string line = "VantiroPlaylist: the history " + path + " " + historyFaultText(outcome.fault);
  if (outcome.kind == HistoryOutcome::Kind::lost) {
    return line + " and no pending file could be written; " + std::to_string(outcome.plays) +
           " songs were lost\n";
  }
  line += "; its " + std::to_string(outcome.plays) + " songs wait for the next run";
  if (outcome.dropped > 0) {
    line += " (the oldest " + std::to_string(outcome.dropped) + " pending ones were dropped)";
  }
  return line + "\n";
}

bool recordRunInHistory(const StoreLocation& location, const PageSongs& songs,
                        const std::optional<std::string>& show, bool strict, RunNotices& notices) {
  if (!location.refusal.empty()) {
    notices.failed(RunNotices::Topic::stateDirectory, location.refusal, location.refusal);
    return false;
  }
  const std::string directory = location.directory.string();
  const std::string path = historyDatabasePath(directory);
  const HistoryOutcome outcome =
      recordHistory(directory, playsOfRun(songs, show, wallClockSeconds()));
  if (outcome) {
    notices.recovered(RunNotices::Topic::history,
                      "VantiroPlaylist: the history " + path + " is written again\n");
    return true;
  }
  // Another run holding the database is no fault: its songs wait, silently.
  if (strict || outcome.fault != HistoryFault::locked || outcome.dropped > 0 ||
      outcome.kind == HistoryOutcome::Kind::lost) {
    // The count of waiting songs changes from run to run; the fault and
    // whether they were lost make the reason.
    const std::string reason = std::string(historyFaultText(outcome.fault)) +
                               (outcome.kind == HistoryOutcome::Kind::lost ? " lost" : "");
    notices.failed(RunNotices::Topic::history, reason, historyOutcomeLine(outcome, path));
  }
  return false;
}
