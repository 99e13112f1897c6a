#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A byte offset into a page, or nothing when the search that gave it found
// nothing. Nothing stays nothing through every operation below.
using BytePosition = std::optional<std::size_t>;

// The position of the first `marker` in `text` that begins at or after
// `start`; nothing when `start` is nothing, lies beyond the end of `text`, or
// no such occurrence exists. Exact and case-sensitive.
BytePosition findFrom(std::string_view text, std::string_view marker, BytePosition start);

// `position` moved `offset` bytes forward; nothing stays nothing.
BytePosition offsetBy(BytePosition position, std::size_t offset);

// The position of the last `byte` in `text`, or nothing.
BytePosition findLast(std::string_view text, char byte);

// The bytes of `text` from `begin` up to just before `end`; both must lie
// within `text` with begin <= end.
std::string textBetween(std::string_view text, std::size_t begin, std::size_t end);
