#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The ways the program can print; output/output_forms.h holds what each prints.
enum class OutputForm {
  console,  // the console code page
  utf8,     // the same layout in UTF-8, references decoded
  json,     // one line of JSON
  waybar,   // one JSON object a status bar shows
  csv,      // comma-separated values with a header line
};

// How the program prints: filled by the keyword parser, then handed to the
// output code, which only reads it.
struct OutputSettings {
  bool showTitle = true;
  // 0 keeps the case, 1 lowers it, any other value raises it.
  std::int32_t convertMode = 1;
  std::uint32_t itemCount = 3;
  // Whether `showitems` was given: the history prints everything otherwise.
  bool itemCountGiven = false;
  std::string linePattern = "%t  %a -- %s";
  // The form a keyword asked for; none: the one the locale's character set
  // suggests (chooseOutputForm).
  std::optional<OutputForm> form;
  // The columns a printed line may take; kNoLineWidth (0): no limit.
  std::uint32_t lineWidth = 0;
};
