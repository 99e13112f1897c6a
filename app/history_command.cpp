#include "app/history_command.h"

#include <iostream>

#include "app/case_folding.h"
#include "app/entry_output.h"
#include "app/history_output.h"
#include "app/output_settings.h"
#include "app/utf8_output.h"
#include "platform/clock.h"
#include "platform/state_directory.h"
#include "store/history_database.h"
#include "store/history_recording.h"

namespace {

HistoryFilter filterOfSettings() {
  const std::int64_t now = wallClockSeconds();
  const HistoryRequest& request = outputSettings.history;
  HistoryFilter filter;
  if (request.since) filter.since = firstSecondOf(*request.since, now);
  if (request.until) filter.until = lastSecondOf(*request.until, now);
  if (request.find) filter.find = foldCase(*request.find);
  if (outputSettings.itemCountGiven) filter.newest = outputSettings.itemCount;
  return filter;
}

void printItems(const std::vector<HistoryItem>& items) {
  if (outputSettings.json) {
    printHistoryJson(std::cout, items);
  } else if (outputSettings.csv) {
    printHistoryCsv(std::cout, items);
  } else {
    printHistoryLines(std::cout, items, outputSettings.utf8 ? formatEntryUtf8 : formatEntry);
  }
}

void printCounts(const std::vector<SongCount>& counts) {
  if (outputSettings.json) {
    printSongCountsJson(std::cout, counts);
  } else if (outputSettings.csv) {
    printSongCountsCsv(std::cout, counts);
  } else {
    printSongCountLines(std::cout, counts, outputSettings.utf8 ? formatEntryUtf8 : formatEntry);
  }
}

}  // namespace

int printHistory(const std::string& directory) {
  const std::string path = historyDatabasePath(directory);
  if (!entryExists(path)) return 0;
  const HistoryFilter filter = filterOfSettings();
  HistoryDatabase database(path, HistoryDatabase::Access::read, kHistoryWait);
  if (outputSettings.history.top) {
    const std::optional<std::vector<SongCount>> counts = database.songCounts(filter);
    if (!counts) return 1;
    if (!counts->empty()) printCounts(*counts);
    return 0;
  }
  const std::optional<std::vector<HistoryItem>> items = database.items(filter);
  if (!items) return 1;
  if (!items->empty()) printItems(*items);
  return 0;
}
