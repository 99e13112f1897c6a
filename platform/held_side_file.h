#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/file_place.h"
#include "platform/file_read.h"
#include "platform/side_file.h"

// A side file of this process's user beside the file of `place`, written and
// read under its own exclusive flock, held until the object goes: a writer
// holds it from before its first byte until its bytes are complete, and a
// reader that takes them in holds it until they are merged and it is
// removed, so that neither sees the other's half-done work and no clean-up
// removes what a live run still holds. The file is opened as openSideFile
// opens it (made with mode 0600 where asked), and the lock counts only while
// the name still stands for the file locked: one removed or replaced
// meanwhile is opened again.
class HeldSideFile {
 public:
  HeldSideFile(const FilePlace& place, const std::string& name, std::size_t maxBytes, bool create,
               std::chrono::milliseconds wait);
  HeldSideFile(const HeldSideFile&) = delete;
  HeldSideFile& operator=(const HeldSideFile&) = delete;

  // Missing (and not to be made), refused, or opened and held; a file that
  // could not be locked within the wait counts as refused.
  SideFileState state() const { return state_; }
  bool held() const { return state_ == SideFileState::opened; }
  // Refused because another process held it all through the wait.
  bool busy() const { return busy_; }

  // Its bytes, at most maxBytes: failed where it has grown past them.
  FileRead read() const;
  // Keeps the first `keptLength` bytes, drops anything after them (what a
  // killed writer left half-written) and writes `appended` after them,
  // flushed. On failure the file is cut back to `keptLength` bytes where it
  // can be.
  bool append(std::size_t keptLength, const std::string& appended);
  // Replaces the whole file by a new one with `contents`, renamed over it;
  // the lock stays on the old one, so waiting writers open the new one.
  bool replace(const std::string& contents);
  // Removes it; waiting writers then make a new one.
  void remove();

 private:
  const FilePlace& place_;
  std::string name_;
  std::size_t maxBytes_;
  SideFileState state_ = SideFileState::missing;
  bool busy_ = false;
  SideFileOpen file_;
};
