#pragma once
// Where a run keeps its store, and how it saves it and its history at its end.

#include <boost/filesystem/path.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "app/run_notices.h"
#include "history/history_recording.h"
#include "scrape/page_song.h"
#include "store/playlist_store.h"

// Where the store lies: beside the executable where a store is there or can
// be made, else in the user's state directory, made on the first save. A
// store beside the executable (or, where there is none, a history) that
// belongs to another user and that this user may not write is not this
// user's: the state directory is used then too, and always in a build for
// the state directory (VANTIRO_STATE_LOCATION=state-directory).
struct StoreLocation {
  boost::filesystem::path directory;
  bool createDirectory = false;
  // Where the state directory was needed but is not to be trusted (another
  // user's, or one that others may write): the line that says so, ending
  // with a line end; empty otherwise. Such a run keeps no store and no
  // history: it only prints what the station plays.
  std::string refusal = std::string();
  // How long a save waits for the store's lock.
  std::chrono::milliseconds saveLockWait = kSaveLockWait;
};

StoreLocation storeLocation();

// Saves `store`, which lies at `location`, as a run ends, with the songs that
// earlier runs left pending when `takeInPending`; a save that failed is told
// through `notices` in one line, and the first save after it in another. A
// lock file that was not trusted is told there too, once for each such file.
SaveOutcome saveAtEndOfRun(PlaylistStore& store, const StoreLocation& location, bool takeInPending,
                           RunNotices& notices);

// Records the songs a run read, with its show or mix heading when it has one,
// in the history beside the store at `location`, as seen now. False when the
// history could not be written: its songs then wait for the next run, or
// were lost, and one line through `notices` says which and why, except for a
// history merely held by another run, which is said only when `strict`. The
// first run written after such a line says so in another.
bool recordRunInHistory(const StoreLocation& location, const PageSongs& songs,
                        const std::optional<std::string>& show, bool strict, RunNotices& notices);

// That line, ending with a line end, for the history at `path`.
std::string historyOutcomeLine(const HistoryOutcome& outcome, const std::string& path);
