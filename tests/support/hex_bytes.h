#pragma once

#include <string>

// The bytes as upper-case hex pairs, each followed by a blank, so that a
// failed comparison of raw byte strings shows every byte.
std::string hex(const std::string& bytes);
