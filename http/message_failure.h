#pragma once

#include <stdexcept>
#include <string>

// The one failure that carries a message text meant for the title line. Every
// other failure reaches the run path without one.
class MessageFailure : public std::runtime_error {
 public:
  explicit MessageFailure(const std::string& message);
};

// The text of the failure when a page cannot be fetched.
constexpr const char* kConnectionFailedText = "<Connection Failed>";
