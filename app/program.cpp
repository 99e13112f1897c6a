#include "app/program.h"

#include <boost/filesystem/path.hpp>
#include <iostream>

#include "app/history_command.h"
#include "app/history_recorder.h"
#include "app/keywords.h"
#include "app/output_forms.h"
#include "app/output_settings.h"
#include "app/run_report.h"
#include "app/usage.h"
#include "http/http_client.h"
#include "platform/clock.h"
#include "platform/executable_path.h"
#include "platform/standard_output.h"
#include "platform/state_directory.h"
#include "store/history_recording.h"
#include "store/playlist_store.h"

namespace {

// The directory under the user's state directory that holds the store where
// none can be kept beside the executable.
constexpr const char* kStateSubdirectory = "VantiroPlaylist";
constexpr const char* kSaveFailedText = "VantiroPlaylist: the new songs could not be saved in ";
constexpr const char* kHistoryFailedLine =
    "VantiroPlaylist: the history could not be written; its songs wait for the next run\n";

// Where the store lies: beside the executable where a store is there or can
// be made, else in the user's state directory, made on the first save.
struct StoreLocation {
  boost::filesystem::path directory;
  bool createDirectory = false;
};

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

// What a run read for the history: whether the station was asked, the songs
// it offered to the store, and its show or mix heading (not a failure's title).
struct RunSongs {
  bool ranStation = false;
  PageSongs songs;
  std::optional<std::string> show;
};

// Takes the path the keywords ask for; `run` tells whether it was a run,
// whose save also takes in the songs earlier runs left pending, and what it
// read.
int takePath(int argc, char** argv, PlaylistStore& store, const std::string& directory,
             SteadyClock::time_point runDeadline, RunSongs& run) {
  const ProgramPath path = parseKeywords(argc, argv, outputSettings);
  switch (path) {
    case ProgramPath::usage:
      printUsage();
      return -1;
    case ProgramPath::help:
      printHelp();
      return 0;
    case ProgramPath::version:
      printVersion();
      return 0;
    case ProgramPath::list:
    case ProgramPath::history:
    case ProgramPath::run:
      break;
  }
  // The one place the form is chosen; everything after calls its functions.
  const OutputFormat& format = outputFormat(chooseOutputForm(outputSettings));
  if (path == ProgramPath::list) {
    format.list(std::cout, store);
    return 0;
  }
  if (path == ProgramPath::history) return printHistory(directory, format);
  run.ranStation = true;
  const ScrapeReport report =
      runReport(store, format, runDeadline, outputSettings.recordHistory ? &run.songs : nullptr);
  if (report.outcome == ScrapeOutcome::ok) run.show = report.title;
  // The output is the same either way; only the status tells a script that the station failed.
  return outputSettings.strict && report.outcome != ScrapeOutcome::ok ? 1 : 0;
}

// Records a run's songs in the history in `directory`; only under `strict`
// does a history that cannot be written show, as one line and status 1.
void recordRun(const RunSongs& run, const std::string& directory, int& status) {
  if (!run.ranStation || !outputSettings.recordHistory) return;
  if (recordHistory(directory, playsOfRun(run.songs, run.show, wallClockSeconds()))) return;
  if (!outputSettings.strict) return;
  std::cerr << kHistoryFailedLine << std::flush;
  status = 1;
}

}  // namespace

int runProgram(int argc, char** argv) {
  // The station's time counts from the start, whatever the store costs.
  const SteadyClock::time_point runDeadline = runFetchDeadline();
  guardStandardStreams();
  int status = 0;
  try {
    const StoreLocation location = storeLocation();
    PlaylistStore store(location.directory, location.createDirectory);
    const std::string directory = location.directory.string();
    RunSongs run;
    try {
      status = takePath(argc, argv, store, directory, runDeadline, run);
    } catch (...) {
      // A failure outside the scraping step, such as exhausted memory: the
      // songs found before it are still saved.
      status = 1;
    }
    const SaveOutcome saved = store.save(run.ranStation);
    if (saved == SaveOutcome::failed || saved == SaveOutcome::outOfMemory) {
      std::cerr << kSaveFailedText << store.savedPath() << '\n' << std::flush;
      if (outputSettings.strict || saved == SaveOutcome::outOfMemory) status = 1;
    }
    // The history beside the store is written in the same step, once the
    // save has made the store's directory where it had to.
    recordRun(run, directory, status);
  } catch (...) {
    status = 1;
  }
  // Output that could not be written ends the run only now, after the save.
  if (!std::cout.flush()) {
    if (standardOutputReaderGone()) endByBrokenPipe();
    return 1;
  }
  return status;
}
