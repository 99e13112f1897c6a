#include "app/program.h"

#include <boost/filesystem/path.hpp>
#include <iostream>

#include "app/keywords.h"
#include "app/output_forms.h"
#include "app/output_settings.h"
#include "app/run_report.h"
#include "app/usage.h"
#include "platform/executable_path.h"
#include "platform/standard_output.h"
#include "store/playlist_store.h"

namespace {

int takePath(int argc, char** argv, PlaylistStore& store) {
  const ProgramPath path = parseKeywords(argc, argv, outputSettings);
  if (path == ProgramPath::usage) {
    printUsage();
    return -1;
  }
  // The one place the form is chosen; everything after calls its functions.
  const OutputFormat& format = outputFormat(chooseOutputForm(outputSettings));
  if (path == ProgramPath::list) {
    format.list(std::cout, store);
    return 0;
  }
  const ScrapeOutcome outcome = runReport(store, format);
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
    status = takePath(argc, argv, store);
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
