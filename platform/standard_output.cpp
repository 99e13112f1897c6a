#include "platform/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
