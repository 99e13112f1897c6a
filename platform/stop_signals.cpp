#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written only by the handler, after the pipe exists: a signal handler can
// reach nothing but process-wide state.
volatile sig_atomic_t requestedSignal = 0;
int wakeRead = -1;
int wakeWrite = -1;

void onStopSignal(int signal) {
  const int savedErrno = errno;
  if (requestedSignal == 0) requestedSignal = signal;
  // The pipe is never drained: once readable it stays so, and every later
  // wait ends at once.
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
  errno = savedErrno;
}

}  // namespace

bool catchStopSignals() {
  if (wakeRead >= 0) return true;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeRead = wake[0];
  wakeWrite = wake[1];
  struct sigaction stop = {};
  stop.sa_handler = onStopSignal;
  // Every stop signal is held while the handler runs, so the first one wins.
  sigemptyset(&stop.sa_mask);
  for (const int signal : kStopSignals) sigaddset(&stop.sa_mask, signal);
  for (const int signal : kStopSignals) {
    if (sigaction(signal, &stop, nullptr) != 0) return false;
  }
  return true;
}

int stopSignal() { return requestedSignal; }

int stopDescriptor() { return wakeRead; }

void endBySignal(int signal) {
  struct sigaction defaultAction = {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}
