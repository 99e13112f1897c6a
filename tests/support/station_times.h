#pragma once
// The station's way of writing times, for tests that build a playlist page
// around the clock.

#include <cstdint>
#include <string>

constexpr std::int64_t kMinute = 60;

// The start of the current minute, by the clock seam's wall clock.
std::int64_t currentMinute();

// The time cell of a start in the local zone, as the station writes it:
// "Di 08:15".
std::string timeCell(std::int64_t start);
