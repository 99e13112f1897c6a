#include "app/program.h"

#include <iostream>

#include "app/follow.h"
#include "app/history_command.h"
#include "app/keywords.h"
#include "app/run_settings.h"
#include "app/station_run.h"
#include "app/store_location.h"
#include "app/usage.h"
#include "http/http_client.h"
#include "output/output_forms.h"
#include "platform/standard_output.h"
#include "store/playlist_store.h"

namespace {

// The exit status of a one-shot run: the output is the same whatever
// happened; only the status tells a script that the station failed, under
// `strict`, or that a save ran out of memory.
int statusOfRun(const StationRun& run, const RunSettings& settings) {
  int status = settings.strict && run.report.outcome != ScrapeOutcome::ok ? 1 : 0;
  if (run.saved == SaveOutcome::outOfMemory ||
      (run.saved == SaveOutcome::failed && settings.strict)) {
    status = 1;
  }
  // A history that cannot be written has said so on standard error; only
  // under `strict` does it change the status.
  if (!run.historyRecorded && settings.strict) status = 1;
  return status;
}

// Takes the path the keywords ask for; `ranStation` tells whether it was a
// run, which saved the store itself.
int takePath(int argc, char** argv, const StoreLocation& location, PlaylistStore& store,
             const ProgramLimits& limits, const FetchBudget& budget, bool& ranStation) {
  RunSettings settings;
  const ProgramPath path = parseKeywords(argc, argv, settings);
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
  const OutputFormat& format = outputFormat(chooseOutputForm(settings.output));
  if (path == ProgramPath::list) {
    format.list(std::cout, settings.output, store);
    return 0;
  }
  if (path == ProgramPath::history) {
    if (!location.refusal.empty()) {
      std::cerr << location.refusal;
      return 1;
    }
    return printHistory(location.directory.string(), settings, format);
  }
  // Each poll loads and saves a store of its own, as a run does.
  if (settings.follow) return runFollow(settings, location, format, limits.fetch, limits.follow);
  ranStation = true;
  RunNotices notices(std::cerr);
  return statusOfRun(runStation(store, settings, location, format, std::cout, budget, notices),
                     settings);
}

}  // namespace

int runProgram(int argc, char** argv, const ProgramLimits& limits) {
  // The station's time counts from the start, whatever the store costs.
  const FetchBudget budget = runFetchBudget(limits.fetch);
  guardStandardStreams();
  int status = 0;
  try {
    StoreLocation location = storeLocation();
    location.saveLockWait = limits.saveLockWait;
    PlaylistStore store(location.directory, location.createDirectory, location.refusal.empty());
    bool ranStation = false;
    try {
      status = takePath(argc, argv, location, store, limits, budget, ranStation);
    } catch (...) {
      // A failure outside the scraping step, such as exhausted memory: the
      // songs found before it are saved already.
      status = 1;
    }
    RunNotices notices(std::cerr);
    if (!ranStation &&
        saveAtEndOfRun(store, location, false, notices) == SaveOutcome::outOfMemory) {
      status = 1;
    }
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
