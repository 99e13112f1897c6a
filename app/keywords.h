#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "output/output_settings.h"

// What the command line asks for.
enum class ProgramPath { run, list, history, usage, help, version };

// Reads the keywords of argv[1..argc-1] into `settings`, left to right. An
// argument that is no keyword, or a keyword whose value is missing, asks for
// the usage text; `list`, --help (-h) and --version (-V) end the reading. Of
// the form keywords, `json`, `waybar` and `csv` override `utf8` and `oem`,
// `utf8` overrides `oem`, and two of the first three together ask for the
// usage text.
// `history` asks for the history; its filters (`top`, `since`, `until`,
// `find`) are keywords only after it, and a filter value that cannot be read
// asks for the usage text.
ProgramPath parseKeywords(int argc, const char* const* argv, OutputSettings& settings);

// True for a `width` value: decimal digits alone, from 1 to kMaxLineWidth.
bool isLineWidth(const std::string& text);

// True for a station host as `station` takes it: a host name or a dotted IPv4
// address, optionally followed by ":port" with a port from 1 to 65535.
bool isStationHost(const std::string& text);

// The seconds of `every`: decimal digits alone, at least kMinFollowSeconds;
// nothing for any other text.
std::optional<std::uint32_t> followSecondsOf(const std::string& text);

// The decimal value at the start of `text` as the C library reads it: white
// space skipped, one optional sign, digits up to the first other byte; 0
// without digits. A value beyond 32 bits is held at the nearest limit.
std::int32_t toInteger(const char* text);
