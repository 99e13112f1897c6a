/*
 * Raises stop signals in child processes and checks the recorded signal, the wake-up descriptor,
 * the sleep and the final wait status. A fresh child per case is needed because the first stop
 * stays recorded and its pipe stays readable for the rest of a process's life.
 */
#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/clock.h"
#include "tests/support/run_process.h"

namespace {

TEST(StopSignals, ASignalEndsTheSleepAndIsKeptUntilTheProgramEndsByIt) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const int status = statusOfChild([signal] {
      if (!catchStopSignals()) return 10;
      if (stopSignal() != 0) return 11;
      ::raise(signal);
      // A later stop signal does not replace the first.
      ::raise(signal == SIGTERM ? SIGINT : SIGTERM);
      if (stopSignal() != signal) return 12;
      pollfd stop = {stopDescriptor(), POLLIN, 0};
      // A timeout of 0 demands that the handler's byte is already in the pipe when raise returns.
      if (::poll(&stop, 1, 0) != 1) return 13;
      // The sleep ends at once, however long it was to be.
      const SteadyClock::time_point start = steadyNow();
      if (sleepUntil(start + std::chrono::hours(1))) return 14;
      if (steadyNow() - start > std::chrono::seconds(1)) return 15;
      endBySignal(stopSignal());
    });
    EXPECT_TRUE(WIFSIGNALED(status)) << strsignal(signal) << ", status " << status;
    // A child that exited normally counts as signal 0, which matches none of the three.
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal) << strsignal(signal);
  }
}

TEST(StopSignals, WithoutAStopTheSleepLastsToItsEnd) {
  const int status = statusOfChild([] {
    if (!catchStopSignals()) return 10;
    const SteadyClock::time_point end = steadyNow() + std::chrono::milliseconds(30);
    if (!sleepUntil(end)) return 11;
    // 12 means that the sleep reported its full length but returned before the deadline.
    return steadyNow() >= end ? 0 : 12;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
