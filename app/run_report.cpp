#include "app/run_report.h"

#include <iostream>
#include <string>

#include "app/entry_output.h"
#include "app/output_settings.h"

void runReport(PlaylistStore& store) {
  const std::string title = kDefaultTitle;
  if (outputSettings.showTitle) std::cout << title << '\n' << std::flush;
  printRecentEntries(std::cout, store);
}
