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
  // Station and store texts in UTF-8, with their character references decoded,
  // instead of the console code pages.
  bool utf8 = false;
  // One line of JSON instead of the title line and the songs; always UTF-8.
  bool json = false;
  // A run whose scraping step failed exits with 1 instead of 0.
  bool strict = false;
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
