#include "app/usage.h"

#include <cstddef>
#include <iostream>
#include <string>

#include "app/version.h"

void printUsage() {
  static const char* const kLines[] = {
      "",
      "Usage: VantiroPlaylist [optional arguments]",
      "optional arguments:",
      "  notitle            don't print title line",
      "  convert i          define string conversion, whereby i is:",
      "                     0: keep as is",
      "                     1: convert to lowercase (default)",
      "                     2: convert to uppercase",
      "  pattern \"pattern\"  print each line as 'pattern' whereby",
      "                     the following identifier are expanded:",
      "                     %t  the time playing",
      "                     %a  the artist",
      "                     %s  the title of the song",
      "                     %%  percent sign",
      "                     if omitted, defaults to \"%t  %a -- %s",
      "  showitems k        show the k last items of the playlist (default: 3)",
      "  list               lists all data in the database, does not make any",
      "                     internet connections. all other parameters are ignored",
      "",
  };
  std::cout << "Vantiro Playlist " << VANTIRO_VERSION_TEXT << '\n' << std::flush;
  for (const char* line : kLines) std::cout << line << '\n' << std::flush;
}

namespace {

struct KeywordLine {
  const char* syntax;
  const char* meaning;
};

// The keywords beyond the usage text; a new keyword is one more line here.
constexpr KeywordLine kFurtherKeywords[] = {
    {"utf8", "print in UTF-8, with HTML character references decoded"},
    {"json", "print the run, or with list the store, as one line of JSON"},
    {"waybar", "print one JSON object for a status bar such as Waybar"},
    {"csv", "print comma-separated values with a header line"},
    {"oem", "print the console code pages whatever the locale says"},
    {"width n", "cut printed lines to n terminal columns (1 to 1000)"},
    {"strict", "exit with 1 when the status is not ok or a save failed"},
    {"station host", "ask this web host (name[:port]) instead of the built-in one"},
    {"nohistory", "record nothing in the history this run"},
    {"history", "print the dated history of plays, oldest first; after it:"},
    {"since w, until w", "from / up to w: YYYY-MM-DD[ HH:MM], HH:MM, today, yesterday"},
    {"find text", "plays whose artist or title holds text, in any case"},
    {"top", "the songs by how often they played"},
    {"follow", "keep polling; print when the song, title or status changed"},
    {"every s", "poll every s seconds under follow (at least 15, default 60)"},
    {"--help, -h", "print this text and exit"},
    {"--version, -V", "print the program's name and version and exit"},
};

// The column where the meanings start, as in the usage text.
constexpr std::size_t kMeaningColumn = 21;

}  // namespace

void printHelp() {
  printUsage();
  std::cout << "further arguments:\n";
  for (const KeywordLine& keyword : kFurtherKeywords) {
    const std::string syntax = std::string("  ") + keyword.syntax;
    const std::size_t padding = syntax.size() < kMeaningColumn ? kMeaningColumn - syntax.size() : 1;
    std::cout << syntax << std::string(padding, ' ') << keyword.meaning << '\n';
  }
  std::cout << std::flush;
}

void printVersion() {
  std::cout << "VantiroPlaylist " << VANTIRO_VERSION_TEXT << '\n' << std::flush;
}
