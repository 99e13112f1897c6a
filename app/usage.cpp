#include "app/usage.h"

#include <iostream>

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
