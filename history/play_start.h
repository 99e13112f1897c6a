#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// When a song began, from the time cell of a station page: the cell is a
// weekday abbreviation and a time of day ("Mo 14:05", "sun. 9:30:15"), or a
// time alone, or a date "DD.MM.YYYY" and a time. Weekdays: German
// Mo Di Mi Do Fr Sa So and English Mon..Sun or Mo Tu We Th Fr Sa Su, in any
// case, with an optional ".". Times: H:MM or HH:MM, optionally :SS.
//
// A page's cells are resolved from its newest song down (PageStarts): the
// newest takes, of the instants whose local clocks show its weekday (when
// given) and time of day (see ZoneScope), the one nearest to the run's clock
// among those no later than one hour after it, the hour letting a station
// clock that runs ahead name a time still to come; every older song takes
// the latest instant no later than the start of the song above it. The
// page's order so settles both passes of an autumn fold and a page that
// crosses midnight. A time that the change to summer time skips is read as
// if the clocks had not changed yet; a cell with a date names its day
// outright (its earliest instant when none fits). Nothing for a cell
// without a time in one of these forms.

// How far a page's time may lie ahead of the run's clock.
constexpr std::int64_t kStationClockLeadSeconds = 3600;

// The start of a page's newest song, seen at `nowUnixSeconds`.
std::optional<std::int64_t> resolvePlayStart(std::string_view cell, std::int64_t nowUnixSeconds);

// The start of a song listed below one that began at `aboveUnixSeconds`.
std::optional<std::int64_t> resolvePlayStartBelow(std::string_view cell,
                                                  std::int64_t aboveUnixSeconds);

// The starts of one page's songs, given newest first.
class PageStarts {
 public:
  explicit PageStarts(std::int64_t nowUnixSeconds) : now_(nowUnixSeconds) {}
  std::optional<std::int64_t> next(std::string_view cell);

 private:
  std::int64_t now_;
  std::optional<std::int64_t> above_;
  std::string previousCell_;
  std::optional<std::int64_t> previousStart_;
  bool any_ = false;
};
