#include "app/store_location.h"

#include <iostream>
#include <string>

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

}  // namespace

StoreLocation storeLocation() {
  // The store lies beside the real program file, wherever it is started from.
  StoreLocation location{boost::filesystem::path(runningExecutablePath()).parent_path()};
  const std::string beside = (location.directory / kStoreFileName).generic_string();
  const std::string directory = location.directory.empty() ? "." : location.directory.string();
  if (entryExists(beside) || canCreateIn(directory)) return location;
  const std::string state = userStateDirectory();
  if (state.empty()) return location;
  return {boost::filesystem::path(state) / kStateSubdirectory, true};
}

SaveOutcome saveAtEndOfRun(PlaylistStore& store, bool takeInPending, RunNotices& notices) {
  const SaveOutcome saved = store.save(takeInPending);
  if (saved == SaveOutcome::failed || saved == SaveOutcome::outOfMemory) {
    notices.failed(RunNotices::Topic::store, kSaveFailedText + store.savedPath() + '\n');
  } else if (saved == SaveOutcome::saved) {
    notices.recovered(RunNotices::Topic::store, kSavedAgainText + store.savedPath() + '\n');
  }
  return saved;
}

bool recordRunInHistory(const StoreLocation& location, const PageSongs& songs,
                        const std::optional<std::string>& show) {
  return recordHistory(location.directory.string(), playsOfRun(songs, show, wallClockSeconds()));
}
