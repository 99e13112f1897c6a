#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "history/history_when.h"
#include "output/output_settings.h"

// What `history` asks for: the plays, or with `top` the songs by how often
// they played, within the filters given.
struct HistoryRequest {
  bool top = false;
  std::optional<HistoryWhen> since;
  std::optional<HistoryWhen> until;
  std::optional<std::string> find;  // as typed
  // `import FILE`: another history to merge into this one instead.
  std::optional<std::string> importFile;
};

// What the command line asks of this process: filled by the keyword parser,
// then handed down as a value. The output code sees only `output`.
struct RunSettings {
  OutputSettings output;
  // A run whose scraping step failed, or whose songs could not be written to
  // the history, exits with 1 instead of 0.
  bool strict = false;
  // Whether a run records its songs in the history.
  bool recordHistory = true;
  // A run that found no new song prints nothing (`quiet`); it still records.
  bool quiet = false;
  HistoryRequest history;
  // The station's web host, optionally with ":port", for this run; empty: the
  // host the program was built for.
  std::string stationHost;
  // Poll the station until stopped, printing only what changed (`follow`).
  bool follow = false;
  // Seconds between the polls of `follow`; 0: the default interval.
  std::uint32_t followSeconds = 0;
};
