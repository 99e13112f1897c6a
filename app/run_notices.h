#pragma once
// What runs say on standard error about files they could not write or would
// not use (a store's lock file that is not to be trusted). A
// failure is said when it starts and again only when its reason changes; the
// first success after it is said in one line. A one-shot run has notices of
// its own and so says every failure it meets; `follow` keeps one for the
// whole process, so that a failure repeating at every poll is said once.

#include <array>
#include <optional>
#include <ostream>
#include <string>

class RunNotices {
 public:
  enum class Topic { store, history, lock, stateDirectory };

  explicit RunNotices(std::ostream& out) : out_(out) {}

  // Says `line` (ending with a line end) unless the failure of `topic` said
  // last had the same `reason`.
  void failed(Topic topic, const std::string& reason, const std::string& line);
  // Says `line` when a failure of `topic` was said, and forgets the failure.
  void recovered(Topic topic, const std::string& line);

 private:
  std::ostream& out_;
  std::array<std::optional<std::string>, 4> said_;
};
