/*
 * Packs the three texts of each row one after another into a single string, with the live-mix
 * flags in a parallel vector.
 */
#include "scrape/page_song.h"

#include "store/field_coding.h"
#include "store/playlist_entry.h"

void PageSongs::add(std::string_view timeCell, std::string_view artist, std::string_view title,
                    bool fromLiveMix) {
  appendField(records_, timeCell);
  appendField(records_, artist);
  appendField(records_, title);
  fromLiveMix_.push_back(fromLiveMix);
}

// Advances `at` past the field returned, so fields must be read in the order add() wrote them.
std::string_view PageSongs::next(std::size_t& at) const {
  std::string_view field;
  nextField(records_, at, field);
  return field;
}
