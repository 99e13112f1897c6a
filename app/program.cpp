#include "app/program.h"

#include <boost/filesystem/path.hpp>
#include <chrono>
#include <iostream>

#include "app/entry_output.h"
#include "app/history_command.h"
#include "app/history_output.h"
#include "app/history_recorder.h"
#include "app/json_output.h"
#include "app/keywords.h"
#include "app/output_settings.h"
#include "app/run_report.h"
#include "app/usage.h"
#include "app/utf8_output.h"
#include "platform/clock.h"
#include "platform/executable_path.h"
#include "platform/standard_output.h"
#include "store/history_recording.h"
#include "store/playlist_store.h"

namespace {

constexpr const char* kHistoryFailedLine =
    "VantiroPlaylist: the history could not be written; its songs wait for the next run\n";

// The run path: the report, then the run's songs into the history, in the
// step that saves the store.
int runAndRecord(PlaylistStore& store, const std::string& directory) {
  PageSongs songs;
  const ScrapeReport report = runReport(store, outputSettings.recordHistory ? &songs : nullptr);
  const bool scrapeFailed = report.outcome != ScrapeOutcome::ok;
  bool historyFailed = false;
  if (outputSettings.recordHistory) {
    const std::int64_t now = wallClockSeconds();
    // A failure's title is no show.
    const std::optional<std::string> show =
        scrapeFailed ? std::nullopt : std::optional<std::string>(report.title);
    historyFailed = !recordHistory(directory, playsOfRun(songs, show, now));
  }
  if (!outputSettings.strict) return 0;
  if (historyFailed) std::cerr << kHistoryFailedLine << std::flush;
  // The output is the same either way; only the status tells a script that the station failed.
  return scrapeFailed || historyFailed ? 1 : 0;
}

int takePath(int argc, char** argv, PlaylistStore& store, const std::string& directory) {
  switch (parseKeywords(argc, argv, outputSettings)) {
    case ProgramPath::usage:
      printUsage();
      return -1;
    case ProgramPath::history:
      return printHistory(directory);
    case ProgramPath::list:
      if (outputSettings.json) {
        listEntriesJson(std::cout, store);
      } else if (outputSettings.csv) {
        listEntriesCsv(std::cout, store);
      } else if (outputSettings.utf8) {
        listEntriesUtf8(std::cout, store);
      } else {
        listEntries(std::cout, store);
      }
      return 0;
    case ProgramPath::run:
      break;
  }
  return runAndRecord(store, directory);
}

}  // namespace

int runProgram(int argc, char** argv) {
  guardStandardStreams();
  int status = 0;
  try {
    // The store lies beside the real program file, wherever it is started from.
    const boost::filesystem::path directory =
        boost::filesystem::path(runningExecutablePath()).parent_path();
    PlaylistStore store(directory);
    status = takePath(argc, argv, store, directory.string());
  } catch (...) {
    // A failure outside the scraping step, such as exhausted memory: the
    // store, if it was built, has been saved on the way out.
    status = 1;
  }
  // Output that could not be written ends the run only now, after the save.
  if (!std::cout.flush()) {
    if (standardOutputReaderGone()) endByBrokenPipe();
    return 1;
  }
  return status;
}
