#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// When a song began, from the time cell of a station page: the cell is a
// weekday abbreviation and a time of day ("Mo 14:05", "sun. 9:30:15"), or a
// time alone, or a date "DD.MM.YYYY" and a time. Weekdays: German
// Mo Di Mi Do Fr Sa So and English Mon..Sun or Mo Tu We Th Fr Sa Su, in any
// case, with an optional ".". Times: H:MM or HH:MM, optionally :SS.
//
// Without a date the start is the latest instant with that weekday (when
// given) and that time of day in the current local zone (see ZoneScope)
// that is no later than one hour after `nowUnixSeconds`: the hour lets a
// station clock that runs ahead name a time still to come. Of two
// instants in an autumn fold the later one that qualifies wins; a time that
// the change to summer time skips is read as if the clocks had not changed
// yet. Nothing for a cell without a time in one of these forms.
std::optional<std::int64_t> resolvePlayStart(std::string_view cell, std::int64_t nowUnixSeconds);

// How far a page's time may lie ahead of the run's clock.
constexpr std::int64_t kStationClockLeadSeconds = 3600;
