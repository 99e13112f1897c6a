#include "app/keywords.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/follow.h"
#include "history/history_when.h"
#include "platform/socket.h"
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
    // ASCII letters and digits alone, whatever the locale calls a letter.
    for (std::size_t i = labelStart; i < labelEnd; ++i) {
      const char c = host[i];
      const bool letterOrDigit =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!letterOrDigit && c != '-') return false;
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
  // A name of numbers alone (digits, dots, hex prefixes) must be four decimal
  // numbers as the connection reads them: the C library would read
  // "127.0.0.010" as octal and "0x7f.0.0.1" as hex.
  std::uint32_t address = 0;
  if (isNumericHost(host)) return parseDottedQuad(host, address);
  return isHostName(host);
}

namespace {

bool takeForm(RunSettings& settings, OutputForm form) {
  return askForm(settings.output.form, form);
}

bool takeHistoryWhen(std::optional<HistoryWhen>& when, const char* value) {
  when = parseHistoryWhen(value);
  return when.has_value();
}

constexpr KeywordScope kAnywhere = KeywordScope::anywhere;
constexpr KeywordScope kAfterHistory = KeywordScope::afterHistory;
constexpr ProgramPath kGoesOn = ProgramPath::run;

// The usage text names the first five; --help lists the others with their
// lines. A new keyword is one more row.
const Keyword kKeywords[] = {
    {"notitle", nullptr, nullptr, nullptr, nullptr, nullptr, kAnywhere, kGoesOn,
     [](RunSettings& s, const char*) { return s.output.showTitle = false, true; }},
    {"convert", nullptr, "i", nullptr, "0 1 2", nullptr, kAnywhere, kGoesOn,
     [](RunSettings& s, const char* value) {
       return s.output.convertMode = toInteger(value), true;
     }},
    {"pattern", nullptr, "pattern", nullptr, nullptr, nullptr, kAnywhere, kGoesOn,
     [](RunSettings& s, const char* value) { return s.output.linePattern = value, true; }},
    {"showitems", nullptr, "k", nullptr, nullptr, nullptr, kAnywhere, kGoesOn,
     [](RunSettings& s, const char* value) {
       s.output.itemCount = static_cast<std::uint32_t>(toInteger(value));
       s.output.itemCountGiven = true;
       return true;
     }},
    {"list", nullptr, nullptr, nullptr, nullptr, nullptr, kAnywhere, ProgramPath::list, nullptr},
    {"utf8", nullptr, nullptr, "print in UTF-8, with HTML character references decoded", nullptr,
     nullptr, kAnywhere, kGoesOn,
     [](RunSettings& s, const char*) { return takeForm(s, OutputForm::utf8); }},
    {"json", nullptr, nullptr, "print the run, or with list the store, as one line of JSON",
     nullptr, "waybar csv", kAnywhere, kGoesOn,
     [](RunSettings& s, const char*) { return takeForm(s, OutputForm::json); }},
    {"waybar", nullptr, nullptr, "print one JSON object for a status bar such as Waybar", nullptr,
     "json csv history", kAnywhere, kGoesOn,
     [](RunSettings& s, const char*) { return takeForm(s, OutputForm::waybar); }},
    {"csv", nullptr, nullptr, "print comma-separated values with a header line", nullptr,
     "json waybar", kAnywhere, kGoesOn,
     [](RunSettings& s, const char*) { return takeForm(s, OutputForm::csv); }},
    // `oem` asks for the console bytes in any locale.
    {"oem", nullptr, nullptr, "print the console code pages whatever the locale says", nullptr,
     nullptr, kAnywhere, kGoesOn,
     [](RunSettings& s, const char*) { return takeForm(s, OutputForm::console); }},
    {"width", nullptr, "n", "cut printed lines to n terminal columns (1 to 1000)", nullptr, nullptr,
     kAnywhere, kGoesOn,
     [](RunSettings& s, const char* value) {
       if (!isLineWidth(value)) return false;
       s.output.lineWidth = static_cast<std::uint32_t>(std::stoul(value));
       return true;
     }},
    {"strict", nullptr, nullptr, "exit with 1 when the status is not ok or a save failed", nullptr,
     nullptr, kAnywhere, kGoesOn,
     [](RunSettings& s, const char*) { return s.strict = true, true; }},
    {"station", nullptr, "host", "ask this web host (name[:port]) instead of the built-in one",
     nullptr, nullptr, kAnywhere, kGoesOn,
     [](RunSettings& s, const char* value) {
       if (!isStationHost(value)) return false;
       s.stationHost = value;
       return true;
     }},
    {"quiet", nullptr, nullptr, "print nothing when the run found no new song", nullptr, nullptr,
     kAnywhere, kGoesOn, [](RunSettings& s, const char*) { return s.quiet = true, true; }},
    {"nohistory", nullptr, nullptr, "record nothing in the history this run", nullptr, nullptr,
     kAnywhere, kGoesOn, [](RunSettings& s, const char*) { return s.recordHistory = false, true; }},
    // One process that follows the station has no history to print.
    {"history", nullptr, nullptr, "print the dated history of plays, oldest first; after it:",
     nullptr, "follow waybar", kAnywhere, kGoesOn, nullptr},
    {"since", nullptr, "w", "from / up to w: YYYY-MM-DD[ HH:MM], HH:MM, today, yesterday", nullptr,
     nullptr, kAfterHistory, kGoesOn,
     [](RunSettings& s, const char* value) { return takeHistoryWhen(s.history.since, value); }},
    {"until", nullptr, "w", "", nullptr, nullptr, kAfterHistory, kGoesOn,
     [](RunSettings& s, const char* value) { return takeHistoryWhen(s.history.until, value); }},
    {"find", nullptr, "text", "plays whose artist or title holds text, in any case", nullptr,
     nullptr, kAfterHistory, kGoesOn,
     [](RunSettings& s, const char* value) { return s.history.find = value, true; }},
    {"top", nullptr, nullptr, "the songs by how often they played", nullptr, nullptr, kAfterHistory,
     kGoesOn, [](RunSettings& s, const char*) { return s.history.top = true, true; }},
    {"import", nullptr, "file", "merge another history, or its csv export, into this one", nullptr,
     nullptr, kAfterHistory, kGoesOn,
     [](RunSettings& s, const char* value) { return s.history.importFile = value, true; }},
    // `strict` can never end a run that keeps polling; `list` polls nothing.
    {"follow", nullptr, nullptr, "keep polling; print when the song, title or status changed",
     nullptr, "history strict list", kAnywhere, kGoesOn,
     [](RunSettings& s, const char*) { return s.follow = true, true; }},
    {"every", nullptr, "s", "poll every s seconds under follow (at least 15, default 60)", nullptr,
     nullptr, kAnywhere, kGoesOn,
     [](RunSettings& s, const char* value) {
       const std::optional<std::uint32_t> seconds = followSecondsOf(value);
       if (!seconds) return false;
       s.followSeconds = *seconds;
       return true;
     }},
    {"--help", "-h", nullptr, "print this text and exit", nullptr, nullptr, kAnywhere,
     ProgramPath::help, nullptr},
    {"--version", "-V", nullptr, "print the program's name and version and exit", nullptr, nullptr,
     kAnywhere, ProgramPath::version, nullptr},
};

// Whether `word` is one of the space-separated words of `words`.
bool listsWord(const char* words, const std::string& word) {
  if (words == nullptr) return false;
  const std::string list = std::string(" ") + words + " ";
  return list.find(" " + word + " ") != std::string::npos;
}

}  // namespace

bool keywordsExclude(const Keyword& a, const Keyword& b) {
  return listsWord(a.excludes, b.name) || listsWord(b.excludes, a.name);
}

KeywordTable keywordTable() { return {kKeywords, sizeof kKeywords / sizeof kKeywords[0]}; }

const Keyword* findKeyword(const std::string& word) {
  for (const Keyword& keyword : kKeywords) {
    if (word == keyword.name || (keyword.alias != nullptr && word == keyword.alias)) {
      return &keyword;
    }
  }
  return nullptr;
}

namespace {

// Whether the keywords given contradict each other: one excludes another, or
// `every` comes without the `follow` whose interval it sets.
bool contradict(const std::vector<const Keyword*>& given) {
  bool every = false;
  bool follow = false;
  for (const Keyword* keyword : given) {
    for (const Keyword* other : given) {
      if (keywordsExclude(*keyword, *other)) return true;
    }
    every = every || std::string(keyword->name) == "every";
    follow = follow || std::string(keyword->name) == "follow";
  }
  return every && !follow;
}

}  // namespace

ProgramPath parseKeywords(int argc, const char* const* argv, RunSettings& settings) {
  bool history = false;
  std::vector<const Keyword*> given;
  for (int i = 1; i < argc; ++i) {
    const Keyword* keyword = findKeyword(argv[i]);
    // Not a keyword, a filter before `history`, or a keyword whose value
    // would lie past the arguments.
    if (keyword == nullptr) return ProgramPath::usage;
    if (keyword->scope == KeywordScope::afterHistory && !history) return ProgramPath::usage;
    const char* value = nullptr;
    if (keyword->argument != nullptr) {
      if (i + 1 == argc) return ProgramPath::usage;
      value = argv[++i];
    }
    if (keyword->ends == ProgramPath::list) {
      // What comes after `list` is not read; what came before must not
      // contradict it.
      given.push_back(keyword);
      return contradict(given) ? ProgramPath::usage : ProgramPath::list;
    }
    if (keyword->ends != ProgramPath::run) return keyword->ends;
    if (keyword->take != nullptr && !keyword->take(settings, value)) return ProgramPath::usage;
    if (std::string(keyword->name) == "history") history = true;
    given.push_back(keyword);
  }
  if (contradict(given)) return ProgramPath::usage;
  return history ? ProgramPath::history : ProgramPath::run;
}
