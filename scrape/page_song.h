#pragma once

#include <string>
#include <vector>

// A complete song row of a station page as the page shows it: the time cell
// whole (the playlist page's weekday and all), artist and title as read.
struct PageSong {
  std::string timeCell;
  std::string artist;
  std::string title;
  bool fromLiveMix = false;  // a live mix's page, else the playlist page
};

using PageSongs = std::vector<PageSong>;
