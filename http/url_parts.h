#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kSchemeCapacity = 20;
constexpr std::size_t kHostCapacity = 256;
constexpr std::size_t kPathCapacity = 1024;

// A URL split for one exchange. Each text is zero-terminated and holds at most
// its capacity minus one bytes; a longer piece is cut.
struct UrlParts {
  char scheme[kSchemeCapacity] = {};  // upper case; "HTTP" when the URL has no colon
  char host[kHostCapacity] = {};      // upper case, without the port; may be empty
  char path[kPathCapacity] = {};      // the rest of the URL in its own case; may be empty
  std::int32_t port = 80;
};

// Copies at most capacity-1 bytes of the zero-terminated `source` and always
// terminates `dest`.
void copyTruncated(char* dest, const char* source, std::size_t capacity);
