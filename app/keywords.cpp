#include "app/keywords.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "app/follow.h"
#include "text/line_width.h"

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

namespace {

bool isHostName(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t labelStart = 0;
  for (;;) {
    const std::size_t dot = host.find('.', labelStart);
    const std::size_t labelEnd = dot == std::string::npos ? host.size() : dot;
    const std::size_t length = labelEnd - labelStart;
    if (length == 0 || length > 63) return false;
    if (host[labelStart] == '-' || host[labelEnd - 1] == '-') return false;
    for (std::size_t i = labelStart; i < labelEnd; ++i) {
      const unsigned char c = static_cast<unsigned char>(host[i]);
      if (!std::isalnum(c) && c != '-') return false;
    }
    if (dot == std::string::npos) return true;
    labelStart = dot + 1;
  }
}

// The value of `text` when it is decimal digits alone, at most `maxDigits` of
// them, without a sign or blanks; nothing otherwise.
std::optional<unsigned long> digitsValue(const std::string& text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return std::stoul(text);
}

// Digits only, without a sign or blanks, and within `highest`.
bool isDecimalUpTo(const std::string& text, unsigned long highest) {
  const std::optional<unsigned long> value = digitsValue(text, 5);
  return value && *value <= highest;
}

bool isIpv4Address(const std::string& host) {
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    const std::string part = host.substr(start, dot == std::string::npos ? dot : dot - start);
    if (part.size() > 3 || !isDecimalUpTo(part, 255)) return false;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

// How strongly a form keyword holds against another: `utf8` gives way to the
// forms that are UTF-8 too, and those three exclude each other.
int formRank(OutputForm form) {
  switch (form) {
    case OutputForm::console:
      return 0;
    case OutputForm::utf8:
      return 1;
    case OutputForm::json:
    case OutputForm::waybar:
    case OutputForm::csv:
      break;
  }
  return 2;
}

// Takes `asked` into `form`, whatever order the keywords come in; false when
// it contradicts a form already asked for.
bool askForm(std::optional<OutputForm>& form, OutputForm asked) {
  if (!form || formRank(asked) > formRank(*form)) {
    form = asked;
    return true;
  }
  // Here `asked` ranks no higher: a weaker one gives way, two strong ones clash.
  return asked == *form || formRank(asked) < formRank(OutputForm::json);
}

struct FormKeyword {
  const char* word;
  OutputForm form;
};

// `oem` asks for the console bytes in any locale.
constexpr FormKeyword kFormKeywords[] = {{"oem", OutputForm::console},
                                         {"utf8", OutputForm::utf8},
                                         {"json", OutputForm::json},
                                         {"waybar", OutputForm::waybar},
                                         {"csv", OutputForm::csv}};

const FormKeyword* formKeyword(const char* word) {
  for (const FormKeyword& keyword : kFormKeywords) {
    if (std::strcmp(word, keyword.word) == 0) return &keyword;
  }
  return nullptr;
}

// Most digits `every` takes: any such count of seconds fits the clock.
constexpr std::size_t kMaxFollowDigits = 9;

}  // namespace

bool isLineWidth(const std::string& text) {
  return isDecimalUpTo(text, kMaxLineWidth) && std::stoul(text) != 0;
}

std::optional<std::uint32_t> followSecondsOf(const std::string& text) {
  const std::optional<unsigned long> seconds = digitsValue(text, kMaxFollowDigits);
  if (!seconds || *seconds < kMinFollowSeconds) return std::nullopt;
  return static_cast<std::uint32_t>(*seconds);
}

bool isStationHost(const std::string& text) {
  const std::size_t colon = text.find(':');
  const std::string host = text.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = text.substr(colon + 1);
    if (!isDecimalUpTo(port, 65535) || std::stoul(port) == 0) return false;
  }
  // A name of digits and dots alone must be a whole address, not a number.
  const bool numeric = host.find_first_not_of("0123456789.") == std::string::npos;
  return numeric ? isIpv4Address(host) : isHostName(host);
}

ProgramPath parseKeywords(int argc, const char* const* argv, OutputSettings& settings) {
  bool history = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(word, "notitle") == 0) {
      settings.showTitle = false;
    } else if (std::strcmp(word, "showitems") == 0 && hasValue) {
      settings.itemCount = static_cast<std::uint32_t>(toInteger(argv[++i]));
      settings.itemCountGiven = true;
    } else if (std::strcmp(word, "pattern") == 0 && hasValue) {
      settings.linePattern = argv[++i];
    } else if (std::strcmp(word, "convert") == 0 && hasValue) {
      settings.convertMode = toInteger(argv[++i]);
    } else if (const FormKeyword* keyword = formKeyword(word)) {
      if (!askForm(settings.form, keyword->form)) return ProgramPath::usage;
    } else if (std::strcmp(word, "width") == 0 && hasValue) {
      if (!isLineWidth(argv[i + 1])) return ProgramPath::usage;
      settings.lineWidth = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else if (std::strcmp(word, "strict") == 0) {
      settings.strict = true;
    } else if (std::strcmp(word, "station") == 0 && hasValue) {
      if (!isStationHost(argv[i + 1])) return ProgramPath::usage;
      settings.stationHost = argv[++i];
    } else if (std::strcmp(word, "nohistory") == 0) {
      settings.recordHistory = false;
    } else if (std::strcmp(word, "history") == 0) {
      history = true;
    } else if (history && std::strcmp(word, "top") == 0) {
      settings.history.top = true;
    } else if (history && hasValue && std::strcmp(word, "since") == 0) {
      settings.history.since = parseHistoryWhen(argv[++i]);
      if (!settings.history.since) return ProgramPath::usage;
    } else if (history && hasValue && std::strcmp(word, "until") == 0) {
      settings.history.until = parseHistoryWhen(argv[++i]);
      if (!settings.history.until) return ProgramPath::usage;
    } else if (history && hasValue && std::strcmp(word, "find") == 0) {
      settings.history.find = argv[++i];
    } else if (std::strcmp(word, "follow") == 0) {
      settings.follow = true;
    } else if (std::strcmp(word, "every") == 0 && hasValue) {
      const std::optional<std::uint32_t> seconds = followSecondsOf(argv[++i]);
      if (!seconds) return ProgramPath::usage;
      settings.followSeconds = *seconds;
    } else if (std::strcmp(word, "list") == 0) {
      return ProgramPath::list;
    } else if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
      return ProgramPath::help;
    } else if (std::strcmp(word, "--version") == 0 || std::strcmp(word, "-V") == 0) {
      return ProgramPath::version;
    } else {
      // Not a keyword, or a keyword whose value would lie past the arguments.
      return ProgramPath::usage;
    }
  }
  // One process that follows the station has no history to print.
  if (history && settings.follow) return ProgramPath::usage;
  return history ? ProgramPath::history : ProgramPath::run;
}
