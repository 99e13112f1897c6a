#pragma once
// The keywords of the command line, in one table that drives the parser, the
// further keywords of --help and the bash completion.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/run_settings.h"

// What the command line asks for.
enum class ProgramPath { run, list, history, usage, help, version };

// Where a keyword is one: anywhere, or only after `history` (its filters).
enum class KeywordScope { anywhere, afterHistory };

struct Keyword {
  const char* name;
  const char* alias;     // another spelling, or nullptr
  const char* argument;  // the value's name in --help; nullptr: it takes no value
  // Its line in --help; nullptr for the keywords the usage text names, ""
  // for one that shares the line of the keyword before it.
  const char* help;
  // The values the completion offers for it, space-separated, or nullptr.
  const char* values;
  // The keywords it cannot go with, space-separated, or nullptr; either
  // order asks for the usage text.
  const char* excludes;
  KeywordScope scope;
  // The path that reading it ends with; ProgramPath::run: reading goes on.
  ProgramPath ends;
  // Takes it and its value (nullptr without one) into `settings`; false asks
  // for the usage text. Nullptr for a keyword that only ends the reading.
  bool (*take)(RunSettings& settings, const char* value);
};

// Every keyword, in the order --help and the completion give them.
struct KeywordTable {
  const Keyword* first;
  std::size_t count;
  const Keyword* begin() const { return first; }
  const Keyword* end() const { return first + count; }
};
KeywordTable keywordTable();

// Whether one of the two excludes the other.
bool keywordsExclude(const Keyword& a, const Keyword& b);

// The keyword spelled `word` (its name or alias), or nullptr.
const Keyword* findKeyword(const std::string& word);

// Reads the keywords of argv[1..argc-1] into `settings`, left to right. An
// argument that is no keyword, or a keyword whose value is missing, asks for
// the usage text; `list`, --help (-h) and --version (-V) end the reading. Of
// the form keywords, `json`, `waybar` and `csv` override `utf8` and `oem`,
// `utf8` overrides `oem`, and two of the first three together ask for the
// usage text, as do two keywords one of which excludes the other (`follow`
// with `history`, `strict` or `list`) and `every` without `follow`.
// `history` asks for the history; its filters (`top`, `since`, `until`,
// `find`) are keywords only after it, and a filter value that cannot be read
// asks for the usage text.
ProgramPath parseKeywords(int argc, const char* const* argv, RunSettings& settings);

// True for a `width` value: decimal digits alone, from 1 to kMaxLineWidth.
bool isLineWidth(const std::string& text);

// True for a station host as `station` takes it: a host name or a dotted IPv4
// address of four decimal numbers from 0 to 255 without leading zeros (as the
// connection reads it, parseDottedQuad), optionally followed by ":port" with a
// port from 1 to 65535. A name made only of digits, dots and hex prefixes is
// never a host name (isNumericHost).
bool isStationHost(const std::string& text);

// The seconds of `every`: decimal digits alone, at least kMinFollowSeconds;
// nothing for any other text.
std::optional<std::uint32_t> followSecondsOf(const std::string& text);

// The decimal value at the start of `text` as the C library reads it: white
// space skipped, one optional sign, digits up to the first other byte; 0
// without digits. A value beyond 32 bits is held at the nearest limit.
std::int32_t toInteger(const char* text);
