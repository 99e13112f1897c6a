/*
 * Prints the usage, help and version texts on standard output. The usage text is a fixed list of
 * lines; the help prints it first and then adds lines built from the keyword table. In that table
 * the help text also steers the layout: null leaves a keyword out, and an empty one puts it on the
 * line of the keyword before it.
 */
#include "app/usage.h"

#include <cstddef>
#include <iostream>
#include <string>

#include "app/keywords.h"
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

// The column where the meanings start, as in the usage text.
constexpr std::size_t kMeaningColumn = 21;

// "name value", with ", alias" after it when it has one.
std::string syntaxOf(const Keyword& keyword) {
  std::string syntax = keyword.name;
  if (keyword.argument != nullptr) syntax += std::string(" ") + keyword.argument;
  if (keyword.alias != nullptr) syntax += std::string(", ") + keyword.alias;
  return syntax;
}

}  // namespace

void printHelp() {
  printUsage();
  std::cout << "further arguments:\n";
  const KeywordTable table = keywordTable();
  for (const Keyword* keyword = table.begin(); keyword != table.end(); ++keyword) {
    // Null is tested before the first character is read. A keyword with an empty help text is
    // skipped here because the loop below has already joined it to an earlier line.
    if (keyword->help == nullptr || *keyword->help == '\0') continue;
    std::string syntax = "  " + syntaxOf(*keyword);
    // Takes in the run of keywords with empty help texts that directly follows, so the order of
    // the table matters: one that comes after a keyword with null help is printed nowhere. The
    // test against end() comes first, as keyword may be the last entry.
    for (const Keyword* next = keyword + 1;
         next != table.end() && next->help != nullptr && *next->help == '\0'; ++next) {
      syntax += ", " + syntaxOf(*next);
    }
    // The indent counts towards the column: a syntax of 9 characters gets 12 spaces, while one of
    // 21 or more gets a single space, so that its meaning starts further right but stays apart.
    // Testing the size first also keeps the unsigned subtraction from wrapping round.
    const std::size_t padding = syntax.size() < kMeaningColumn ? kMeaningColumn - syntax.size() : 1;
    std::cout << syntax << std::string(padding, ' ') << keyword->help << '\n';
  }
  std::cout << std::flush;
}

void printVersion() {
  std::cout << "VantiroPlaylist " << VANTIRO_VERSION_TEXT << '\n' << std::flush;
}
