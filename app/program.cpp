#include "app/program.h"

#include <iostream>
#include <optional>
#include <string>

#include "app/follow.h"
#include "app/history_command.h"
#include "app/keywords.h"
#include "app/run_report.h"
#include "app/store_location.h"
#include "app/usage.h"
#include "http/http_client.h"
#include "output/output_forms.h"
#include "output/output_settings.h"
#include "platform/standard_output.h"
#include "store/playlist_store.h"

namespace {

constexpr const char* kHistoryFailedLine =
    "VantiroPlaylist: the history could not be written; its songs wait for the next run\n";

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
int takePath(int argc, char** argv, const StoreLocation& location, PlaylistStore& store,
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
  if (path == ProgramPath::history) return printHistory(location.directory.string(), format);
  // Each poll loads and saves a store of its own, as a run does.
  if (outputSettings.follow) return runFollow(location, format);
  run.ranStation = true;
  const ScrapeReport report =
      runReport(store, format, runDeadline, outputSettings.recordHistory ? &run.songs : nullptr);
  if (report.outcome == ScrapeOutcome::ok) run.show = report.title;
  // The output is the same either way; only the status tells a script that the station failed.
  return outputSettings.strict && report.outcome != ScrapeOutcome::ok ? 1 : 0;
}

// Records a run's songs in the history beside the store; only under `strict`
// does a history that cannot be written show, as one line and status 1.
void recordRun(const RunSongs& run, const StoreLocation& location, int& status) {
  if (!run.ranStation || !outputSettings.recordHistory) return;
  if (recordRunInHistory(location, run.songs, run.show)) return;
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
    RunSongs run;
    try {
      status = takePath(argc, argv, location, store, runDeadline, run);
    } catch (...) {
      // A failure outside the scraping step, such as exhausted memory: the
      // songs found before it are still saved.
      status = 1;
    }
    const SaveOutcome saved = saveAtEndOfRun(store, run.ranStation);
    if (saved == SaveOutcome::outOfMemory ||
        (saved == SaveOutcome::failed && outputSettings.strict)) {
      status = 1;
    }
    // The history beside the store is written in the same step, once the
    // save has made the store's directory where it had to.
    recordRun(run, location, status);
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
