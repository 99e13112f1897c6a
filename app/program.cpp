#include "app/program.h"

#include <iostream>

#include "app/follow.h"
#include "app/keywords.h"
#include "app/output_forms.h"
#include "app/output_settings.h"
#include "app/run_report.h"
#include "app/store_location.h"
#include "app/usage.h"
#include "http/http_client.h"
#include "platform/standard_output.h"
#include "store/playlist_store.h"

namespace {

// Takes the path the keywords ask for; `ranStation` tells whether it was a
// run, whose save also takes in the songs earlier runs left pending.
int takePath(int argc, char** argv, const StoreLocation& location, PlaylistStore& store,
             SteadyClock::time_point runDeadline, bool& ranStation) {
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
    case ProgramPath::run:
      break;
  }
  // The one place the form is chosen; everything after calls its functions.
  const OutputFormat& format = outputFormat(chooseOutputForm(outputSettings));
  if (path == ProgramPath::list) {
    format.list(std::cout, store);
    return 0;
  }
  // Each poll loads and saves a store of its own, as a run does.
  if (outputSettings.follow) return runFollow(location, format);
  ranStation = true;
  const ScrapeOutcome outcome = runReport(store, format, runDeadline);
  // The output is the same either way; only the status tells a script that the station failed.
  return outputSettings.strict && outcome != ScrapeOutcome::ok ? 1 : 0;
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
    bool ranStation = false;
    try {
      status = takePath(argc, argv, location, store, runDeadline, ranStation);
    } catch (...) {
      // A failure outside the scraping step, such as exhausted memory: the
      // songs found before it are still saved.
      status = 1;
    }
    const SaveOutcome saved = saveAtEndOfRun(store, ranStation);
    if (saved == SaveOutcome::outOfMemory ||
        (saved == SaveOutcome::failed && outputSettings.strict)) {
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
