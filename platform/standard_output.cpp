#include "platform/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/retry_on_interrupt.h"
#include "platform/stop_signals.h"

namespace {

void ignoreSignal(int signal) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signal, &ignore, nullptr);
}

}  // namespace

void guardStandardStreams() {
  ignoreSignal(SIGPIPE);
  ignoreSignal(SIGXFSZ);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // Standard input opened for writing only, the outputs for reading only:
    // a read or write there still fails as it would on the closed descriptor.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool writeStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    pollfd waits[] = {{STDOUT_FILENO, POLLOUT, 0}, {stopDescriptor(), POLLIN, 0}};
    if (retryOnInterrupt([&] { return ::poll(waits, 2, -1); }) < 0) return false;
    if (waits[1].revents != 0) return false;
    // A pipe that polls writable has room for PIPE_BUF bytes, so this write
    // does not wait; on another kind of output a stop request still ends a
    // write that waits, through the signal that interrupts it.
    const ssize_t written = retryOnInterrupt(
        [&] {
          return ::write(STDOUT_FILENO, bytes.data(),
                         std::min<std::size_t>(bytes.size(), PIPE_BUF));
        },
        [] { return stopSignal() != 0; });
    if (written < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool standardOutputReaderGone() {
  struct stat status = {};
  if (::fstat(STDOUT_FILENO, &status) != 0) return false;
  if (!S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode)) return false;
  // A pipe without readers polls as an error; a socket whose peer went away
  // as an error or a hang-up. Neither comes back once gone.
  struct pollfd probe = {STDOUT_FILENO, POLLOUT, 0};
  if (::poll(&probe, 1, 0) <= 0) return false;
  return (probe.revents & (POLLERR | POLLHUP)) != 0;
}

void endByBrokenPipe() { endBySignal(SIGPIPE); }
