#include "app/keywords.h"

#include <cstdlib>
#include <cstring>
#include <limits>

std::int32_t toInteger(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

ProgramPath parseKeywords(int argc, const char* const* argv, OutputSettings& settings) {
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(word, "notitle") == 0) {
      settings.showTitle = false;
    } else if (std::strcmp(word, "showitems") == 0 && hasValue) {
      settings.itemCount = static_cast<std::uint32_t>(toInteger(argv[++i]));
    } else if (std::strcmp(word, "pattern") == 0 && hasValue) {
      settings.linePattern = argv[++i];
    } else if (std::strcmp(word, "convert") == 0 && hasValue) {
      settings.convertMode = toInteger(argv[++i]);
    } else if (std::strcmp(word, "utf8") == 0) {
      settings.utf8 = true;
    } else if (std::strcmp(word, "json") == 0) {
      settings.json = true;
    } else if (std::strcmp(word, "strict") == 0) {
      settings.strict = true;
    } else if (std::strcmp(word, "list") == 0) {
      return ProgramPath::list;
    } else {
      // Not a keyword, or a keyword whose value would lie past the arguments.
      return ProgramPath::usage;
    }
  }
  return ProgramPath::run;
}
