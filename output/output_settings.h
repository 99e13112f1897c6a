#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "history/history_when.h"

// What `history` asks for: the plays, or with `top` the songs by how often
// they played, within the filters given.
struct HistoryRequest {
  bool top = false;
  std::optional<HistoryWhen> since;
  std::optional<HistoryWhen> until;
  std::optional<std::string> find;  // as typed
};

// The ways the program can print; output/output_forms.h holds what each prints.
enum class OutputForm {
  console,  // the console code page, as the first version printed
  utf8,     // the same layout in UTF-8, references decoded
  json,     // one line of JSON
  waybar,   // one JSON object a status bar shows
  csv,      // comma-separated values with a header line
};

// How the run prints: set from the command line, read by the output code.
struct OutputSettings {
  bool showTitle = true;
  // 0 keeps the case, 1 lowers it, any other value raises it.
  std::int32_t convertMode = 1;
  std::uint32_t itemCount = 3;
  // Whether `showitems` was given: the history prints everything otherwise.
  bool itemCountGiven = false;
  std::string linePattern = "%t  %a -- %s";
  // The form a keyword asked for; none: the one the locale's character set
  // suggests (chosen in output/output_forms.cpp).
  std::optional<OutputForm> form;
  // The columns a printed line may take; kNoLineWidth (0): no limit.
  std::uint32_t lineWidth = 0;
  // A run whose scraping step failed, or whose songs could not be written to
  // the history, exits with 1 instead of 0.
  bool strict = false;
  // Whether a run records its songs in the history.
  bool recordHistory = true;
  HistoryRequest history;
  // The station's web host, optionally with ":port", for this run; empty: the
  // host the program was built for.
  std::string stationHost;
  // Poll the station until stopped, printing only what changed (`follow`).
  bool follow = false;
  // Seconds between the polls of `follow`; 0: the default interval.
  std::uint32_t followSeconds = 0;
};

// The process-wide settings; the keyword parser is the only writer.
extern OutputSettings outputSettings;
