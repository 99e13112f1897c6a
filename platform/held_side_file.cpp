/*
 * Opens a side file, locks it and checks that its name still leads to it, starting over if not,
 * until the wait runs out. The other methods act only once this has succeeded.
 */
#include "platform/held_side_file.h"

#include <unistd.h>

#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_replace.h"

namespace {

constexpr mode_t kSideFileMode = 0600;

}  // namespace

HeldSideFile::HeldSideFile(const FilePlace& place, const std::string& name, std::size_t maxBytes,
                           bool create, std::chrono::milliseconds wait)
    : place_(place), name_(name), maxBytes_(maxBytes) {
  if (!place.isOpen()) return;
  const SteadyClock::time_point deadline = steadyNow() + wait;
  SideFileRule rule;
  rule.maxBytes = maxBytes;
  for (;;) {
    file_ = openSideFile(place.directory(), name, rule, SideFileAccess::readWrite,
                         create ? kSideFileMode : kDoNotCreate);
    state_ = file_.state;
    if (state_ != SideFileState::opened) return;
    if (!lockBy(file_.file.fd(), deadline)) break;
    // The previous holder may have removed or replaced the file during the wait, leaving this lock
    // on a file without the name; the next round opens the name again, under the same deadline.
    if (stillNamed(place.directory(), name, file_)) return;
    if (steadyNow() >= deadline) break;
  }
  state_ = SideFileState::refused;
  busy_ = true;
  file_ = SideFileOpen();
}

FileRead HeldSideFile::read() const {
  if (!held()) return FileRead();
  return readOpenedSideFile(file_, maxBytes_);
}

bool HeldSideFile::append(std::size_t keptLength, const std::string& appended) {
  return held() && keptLength + appended.size() <= maxBytes_ &&
         appendToFile(file_.file.fd(), keptLength, appended);
}

bool HeldSideFile::replace(const std::string& contents) {
  return held() && contents.size() <= maxBytes_ && replaceSideFile(place_, name_, contents);
}

void HeldSideFile::remove() {
  // After replace() the name leads to the new file while file_ is still the old one, so this check
  // keeps the new file from being deleted.
  if (held() && stillNamed(place_.directory(), name_, file_)) {
    ::unlinkat(place_.directory(), name_.c_str(), 0);
  }
}
