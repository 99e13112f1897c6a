#pragma once

#include <cstdint>
#include <string>

// How the run prints: set from the command line, read by the output code.
struct OutputSettings {
  bool showTitle = true;
  // 0 keeps the case, 1 lowers it, any other value raises it.
  std::int32_t convertMode = 1;
  std::uint32_t itemCount = 3;
  std::string linePattern = "%t  %a -- %s";
};

// The process-wide settings; the keyword parser is the only writer.
extern OutputSettings outputSettings;
