/*
 * Puts pipes, files and closed descriptors on standard output and checks what the stream functions
 * answer or how the process ends. Each case runs through statusOfChild, because the functions
 * change descriptors and signal dispositions of the whole process or end it. The child's result
 * comes back as a wait status, where a distinct exit code tells which step failed.
 */
#include "platform/standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/stop_signals.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(StandardOutput, TellsAGoneReaderFromOtherOutputs) {
  TempDir dir;
  const struct {
    const char* name;
    std::function<int()> makeOutput;  // the descriptor to put on standard output
    bool gone;
  } cases[] = {
      {"a pipe whose reader has gone",
       [] {
         int fds[2];
         if (::pipe(fds) != 0) return -1;
         ::close(fds[0]);
         return fds[1];
       },
       true},
      {"a pipe that is read",
       [] {
         // The child keeps the reading end open itself, so the pipe has a reader although nothing
         // is ever read from it.
         int fds[2];
         return ::pipe(fds) == 0 ? fds[1] : -1;
       },
       false},
      {"a regular file", [&] { return ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0644); },
       false},
      {"/dev/full", [] { return ::open("/dev/full", O_WRONLY); }, false},
  };
  for (const auto& c : cases) {
    const int status = statusOfChild([&] {
      const int fd = c.makeOutput();
      // 2 marks a failed setup, apart from the answers 0 and 1 that the cases compare.
      if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return 2;
      return standardOutputReaderGone() ? 1 : 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.gone ? 1 : 0) << c.name;
  }
}

TEST(StandardOutput, GuardMakesWritesFailInsteadOfEndingTheProgram) {
  const int status = statusOfChild([] {
    int fds[2];
    if (::pipe(fds) != 0) return 2;
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(STDERR_FILENO);
    // Comes after the descriptors are arranged, since the guard fills just those that are closed
    // when it runs. Without it the write below would end the child by SIGPIPE.
    guardStandardStreams();
    const bool brokenPipe = ::write(STDOUT_FILENO, "x", 1) < 0 && errno == EPIPE;
    // The closed descriptor is taken, but a write there still fails.
    const bool closedStaysClosed =
        ::fcntl(STDERR_FILENO, F_GETFD) >= 0 && ::write(STDERR_FILENO, "x", 1) < 0;
    return brokenPipe && closedStaysClosed ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(StandardOutput, EndByBrokenPipeEndsBySigpipeEvenWhenItWasIgnored) {
  // The return type is spelled out because the body has no return statement to deduce int from.
  const int status = statusOfChild([]() -> int {
    guardStandardStreams();
    endByBrokenPipe();
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

TEST(StandardOutput, WritesEverythingUnlessAStopCameFirst) {
  const int status = statusOfChild([] {
    int fds[2];
    if (::pipe(fds) != 0 || ::dup2(fds[1], STDOUT_FILENO) < 0) return 10;
    if (!catchStopSignals()) return 11;
    // More than one write takes, while the pipe has room for all of it.
    const std::string bytes(3 * PIPE_BUF + 5, 'x');
    // Goes out in four writes, three of PIPE_BUF bytes and one of 5. Nobody reads until the call
    // returns, so a pipe too small for the total would leave it waiting.
    if (!writeStandardOutput(bytes)) return 12;
    // One byte more than was written, so that surplus output would change the count read.
    std::string read(bytes.size() + 1, '\0');
    if (::read(fds[0], &read[0], read.size()) != static_cast<ssize_t>(bytes.size())) return 13;
    ::raise(SIGTERM);
    // After a stop nothing more goes out, even with room for it.
    if (writeStandardOutput("y")) return 14;
    // The child still holds the writing end, so an empty pipe polls as 0 and not as a hang-up.
    pollfd pending = {fds[0], POLLIN, 0};
    return ::poll(&pending, 1, 0) == 0 ? 0 : 15;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
