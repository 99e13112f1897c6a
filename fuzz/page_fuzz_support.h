#pragma once
// Shared by the page reader targets: the page as a string whose buffer ends
// where the input does, so a read past the page is a heap overflow that the
// address sanitizer reports.

#include <cstdint>
#include <cstdlib>
#include <string>

inline std::string pageOf(const std::uint8_t* data, std::size_t size) {
  std::string page;
  page.reserve(size);
  page.assign(reinterpret_cast<const char*>(data), size);
  return page;
}

inline void check(bool condition) {
  if (!condition) std::abort();
}

// A directory that does not exist: the store starts empty and its save fails
// at once, so every input meets the same empty store.
constexpr const char* kNoStoreDirectory = "/nonexistent/vantiro-fuzz";
