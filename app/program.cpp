#include "app/program.h"

#include <boost/filesystem/path.hpp>
#include <iostream>

#include "app/entry_output.h"
#include "app/keywords.h"
#include "app/output_settings.h"
#include "app/run_report.h"
#include "app/usage.h"
#include "platform/executable_path.h"
#include "store/playlist_store.h"

int runProgram(int argc, char** argv) {
  // The store lies beside the real program file, wherever it is started from.
  const boost::filesystem::path directory =
      boost::filesystem::path(runningExecutablePath()).parent_path();
  PlaylistStore store(directory);
  switch (parseKeywords(argc, argv, outputSettings)) {
    case ProgramPath::usage:
      printUsage();
      return -1;
    case ProgramPath::list:
      listEntries(std::cout, store);
      return 0;
    case ProgramPath::run:
      break;
  }
  runReport(store);
  return 0;
}
