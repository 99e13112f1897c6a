#include "platform/executable_path.h"

#include <unistd.h>

#include <vector>

namespace {

constexpr std::size_t kInitialLinkBuffer = 256;

}  // namespace

std::string symlinkTarget(const std::string& path) {
  // readlink neither tells the target's length nor ends it with a zero, so a
  // result that fills the buffer may be cut: try again with twice the room.
  std::vector<char> buffer(kInitialLinkBuffer);
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string runningExecutablePath() { return symlinkTarget("/proc/self/exe"); }
