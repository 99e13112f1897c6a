/*
 * Each topic has one slot in said_, indexed by its enum value, that holds the reason last said and
 * is empty while no failure stands.
 */
#include "app/run_notices.h"

#include <cstddef>

void RunNotices::failed(Topic topic, const std::string& reason, const std::string& line) {
  std::optional<std::string>& said = said_[static_cast<std::size_t>(topic)];
  if (said == reason) return;
  out_ << line << std::flush;
  said = reason;
}

void RunNotices::recovered(Topic topic, const std::string& line) {
  std::optional<std::string>& said = said_[static_cast<std::size_t>(topic)];
  if (!said) return;
  out_ << line << std::flush;
  said.reset();
}
