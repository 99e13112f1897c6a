#include "platform/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>

#include "platform/retry_on_interrupt.h"
#include "platform/stop_signals.h"

namespace {

void ignoreSignal(int signal) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signal, &ignore, nullptr);
}

bool outputIsPipeOrSocket() {
  struct stat status = {};
  if (::fstat(STDOUT_FILENO, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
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

std::optional<std::size_t> writeStandardOutputNow(std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    pollfd room = {STDOUT_FILENO, POLLOUT, 0};
    const int ready = retryOnInterrupt([&] { return ::poll(&room, 1, 0); });
    if (ready < 0) return std::nullopt;
    // Full: the rest waits. An error or hang-up shows in the write below.
    if (ready == 0) break;
    // As in writeStandardOutput: a writable pipe takes PIPE_BUF bytes at once.
    const ssize_t piece = retryOnInterrupt([&] {
      return ::write(STDOUT_FILENO, bytes.data() + written,
                     std::min<std::size_t>(bytes.size() - written, PIPE_BUF));
    });
    if (piece < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (piece < 0) return std::nullopt;
    written += static_cast<std::size_t>(piece);
  }
  return written;
}

OutputWake waitForStandardOutput(SteadyClock::time_point deadline, bool wantRoom) {
  // Only a pipe's or socket's error or hang-up means a reader left; a
  // terminal that hangs up would wake the wait at once for ever, so it is
  // watched only while a block waits for room, whose write then fails.
  const bool watchReader = outputIsPipeOrSocket();
  if (!watchReader && !wantRoom) {
    return sleepUntil(deadline) ? OutputWake::deadline : OutputWake::stop;
  }
  for (;;) {
    if (stopSignal() != 0) return OutputWake::stop;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steadyNow()).count();
    if (left <= 0) return OutputWake::deadline;
    const int timeout =
        static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
    pollfd waits[] = {{stopDescriptor(), POLLIN, 0},
                      {STDOUT_FILENO, static_cast<short>(wantRoom ? POLLOUT : 0), 0}};
    // A signal ends the poll early; the loop looks at the stop and the time again.
    const int ready = ::poll(waits, 2, timeout);
    // Without a poll to wait in, the wait for the deadline alone is left.
    if (ready < 0 && errno != EINTR) {
      return sleepUntil(deadline) ? OutputWake::deadline : OutputWake::stop;
    }
    if (ready <= 0) continue;
    if (waits[0].revents != 0) return OutputWake::stop;
    if (watchReader && (waits[1].revents & (POLLERR | POLLHUP)) != 0) return OutputWake::readerGone;
    if (waits[1].revents != 0) return OutputWake::writable;
  }
}

bool standardOutputReaderGone() {
  if (!outputIsPipeOrSocket()) return false;
  // A pipe without readers polls as an error; a socket whose peer went away
  // as an error or a hang-up. Neither comes back once gone.
  struct pollfd probe = {STDOUT_FILENO, POLLOUT, 0};
  if (::poll(&probe, 1, 0) <= 0) return false;
  return (probe.revents & (POLLERR | POLLHUP)) != 0;
}

void endByBrokenPipe() { endBySignal(SIGPIPE); }
