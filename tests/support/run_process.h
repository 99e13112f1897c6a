#pragma once

#include <optional>
#include <string>
#include <vector>

// How a child process ended and what it wrote to standard output.
struct ProcessResult {
  int exitCode = -1;  // 0-255 when the process exited, else -1
  int signal = 0;     // the signal that ended it, else 0
  bool timedOut = false;
  std::string output;  // standard output, byte for byte
};

struct ProcessOptions {
  std::string workingDirectory;     // empty: the caller's
  double timeoutSeconds = 30;       // the child is killed after this
  std::vector<std::string> prefix;  // run through e.g. {"prlimit", "--fsize=100"}
  // Where standard output goes instead of the captured pipe: a file such as
  // "/dev/full", or with `outputReaderGone` a pipe whose reader has already left.
  std::string outputFile;
  bool outputReaderGone = false;
  // The child's LC_ALL: the C locale pins the bytes a run prints unless a
  // test sets another.
  std::string locale = "C";
};

// Runs `program` with `arguments` (argv[1..]), standard input from /dev/null
// and standard error discarded, LC_ALL set to options.locale, and waits for it within the time
// limit. When the environment variable VANTIRO_TEST_WRAPPER is set (e.g. to a valgrind command
// line), the program runs through it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = ProcessOptions());

// Copies the built program into `directory` as "VantiroPlaylist" and returns
// the copy's path, so that its store file lies in that directory.
std::string installProgramCopy(const std::string& builtProgram, const std::string& directory);

// What the shell command `command` writes to standard output, or nothing when
// it cannot be started or does not exit with 0. Its standard error is the
// test's: commands that may complain redirect it themselves.
std::optional<std::string> shellOutput(const std::string& command);
