#pragma once
// Cutting a printed line to the terminal columns that `width` allows.

#include <cstdint>
#include <string>

// No cutting: the line width of a run whose command line gives no `width`.
constexpr std::uint32_t kNoLineWidth = 0;
constexpr std::uint32_t kMaxLineWidth = 1000;

// `line`, console bytes (one column each), cut to the longest start that fits
// in `columns` with "..." after it, when the whole line does not fit. A
// character reference as written ("&amp;") is never cut apart. Without room
// for the "..." the start alone is kept; kNoLineWidth keeps every line whole.
std::string fitConsoleLine(std::string line, std::uint32_t columns);

// The same for `line` in UTF-8, ending in "…" when cut, and never cut inside
// a grapheme cluster: each cluster as wide as graphemeClusterAt says, a tab
// up to the next multiple of 8 columns from the line's start. Bytes that are
// no valid UTF-8 count one column each.
std::string fitUtf8Line(std::string line, std::uint32_t columns);

// The columns of `line`, in UTF-8, as fitUtf8Line counts them.
std::uint32_t utf8LineColumns(const std::string& line);
