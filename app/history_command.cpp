/*
 * Answers the history requests of a run: it either merges a file into the stored history or prints
 * plays or song counts from it. printHistory chooses the path, turns the settings into a filter,
 * queries the database read-only and hands the rows to the output form's own function. Results go
 * to standard output, failures to standard error.
 */
#include "app/history_command.h"

#include <iostream>

#include "app/usage.h"
#include "history/history_database.h"
#include "history/history_import.h"
#include "history/history_recording.h"
#include "platform/clock.h"
#include "platform/state_directory.h"
#include "text/case_folding.h"

namespace {

HistoryFilter filterOfSettings(const RunSettings& settings) {
  // One reading serves both bounds, so "today" cannot mean two different days if midnight passes
  // in between.
  const std::int64_t now = wallClockSeconds();
  const HistoryRequest& request = settings.history;
  HistoryFilter filter;
  if (request.since) filter.since = firstSecondOf(*request.since, now);
  if (request.until) filter.until = lastSecondOf(*request.until, now);
  // Folded as searchTextOf folds the recorded text, so that case does not matter.
  if (request.find) filter.find = foldCase(*request.find);
  if (settings.output.itemCountGiven) filter.newest = settings.output.itemCount;
  return filter;
}

}  // namespace

int importIntoHistory(const std::string& directory, const std::string& file) {
  const std::string path = historyDatabasePath(directory);
  const HistoryImport imported = importHistory(path, file);
  if (!imported.done) {
    // `why` alone speaks of the imported file; when the history was at fault, its path is put
    // before it.
    std::cerr << "VantiroPlaylist: cannot import " << file << ": "
              << (imported.historyFailed ? "the history " + path + " " : std::string())
              << imported.why << '\n'
              << std::flush;
    return 1;
  }
  std::cout << "imported " << imported.added << " plays, " << imported.known << " already known\n";
  return 0;
}

int printHistory(const std::string& directory, const RunSettings& settings,
                 const OutputFormat& format) {
  // Comes before the check of the form, so an import works with any form.
  if (settings.history.importFile)
    return importIntoHistory(directory, *settings.history.importFile);
  if (!format.history || !format.songCounts) {
    printUsage();
    return -1;
  }
  const std::string path = historyDatabasePath(directory);
  // Checked before opening, so a history not yet recorded counts as empty, not as a failure.
  if (!entryExists(path)) return 0;
  const HistoryFilter filter = filterOfSettings(settings);
  HistoryDatabase database(path, HistoryDatabase::Access::read, kHistoryWait);
  // A history that cannot be read says why, in one line.
  const auto failed = [&] {
    std::cerr << "VantiroPlaylist: the history " << path << " "
              << historyFaultText(database.fault() == HistoryFault::none ? HistoryFault::unreadable
                                                                         : database.fault())
              << '\n'
              << std::flush;
    return 1;
  };
  if (settings.history.top) {
    const std::optional<std::vector<SongCount>> counts = database.songCounts(filter);
    if (!counts) return failed();
    // No value means failure, an empty list means no match. The form is not called for the latter,
    // so not even a header is printed.
    if (!counts->empty()) format.songCounts(std::cout, settings.output, *counts);
    return 0;
  }
  const std::optional<std::vector<HistoryItem>> items = database.items(filter);
  if (!items) return failed();
  if (!items->empty()) format.history(std::cout, settings.output, *items);
  return 0;
}
