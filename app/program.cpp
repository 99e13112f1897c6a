#include "app/program.h"

#include <boost/filesystem/path.hpp>
#include <iostream>

#include "app/entry_output.h"
#include "app/follow.h"
#include "app/json_output.h"
#include "app/keywords.h"
#include "app/output_settings.h"
#include "app/run_report.h"
#include "app/usage.h"
#include "app/utf8_output.h"
#include "platform/executable_path.h"
#include "platform/standard_output.h"
#include "store/playlist_store.h"

namespace {

int takePath(int argc, char** argv, const boost::filesystem::path& directory,
             PlaylistStore& store) {
  switch (parseKeywords(argc, argv, outputSettings)) {
    case ProgramPath::usage:
      printUsage();
      return -1;
    case ProgramPath::list:
      if (outputSettings.json) {
        listEntriesJson(std::cout, store);
      } else if (outputSettings.utf8) {
        listEntriesUtf8(std::cout, store);
      } else {
        listEntries(std::cout, store);
      }
      return 0;
    case ProgramPath::run:
      break;
  }
  // Each poll loads and saves a store of its own, as a run does.
  if (outputSettings.follow) return runFollow(directory);
  const ScrapeOutcome outcome = runReport(store);
  // The output is the same either way; only the status tells a script that the station failed.
  return outputSettings.strict && outcome != ScrapeOutcome::ok ? 1 : 0;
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
    status = takePath(argc, argv, directory, store);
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
