#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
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
  // The capacity of a captured output pipe, in bytes (the system rounds it up
  // to a page); 0: the system's own.
  int pipeCapacity = 0;
  // Where standard error goes, a file made or emptied for it; empty: nowhere.
  std::string errorFile;
  // The child's LC_ALL: the C locale pins the bytes a run prints unless a
  // test sets another.
  std::string locale = "C";
};

// Runs `program` with `arguments` (argv[1..]), standard input from /dev/null
// and standard error discarded (or in options.errorFile), LC_ALL set to options.locale, and waits
// for it within the time limit. When the environment variable VANTIRO_TEST_WRAPPER is set (e.g. to
// a valgrind command line), the program runs through it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = ProcessOptions());

// A child started as runProcess starts it, whose standard output is read while
// it runs. Killed and reaped when it goes, if it has not ended by then.
class SpawnedProcess {
 public:
  SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options = ProcessOptions());
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  // Reads until the output holds `lines` line ends, the child closes it, or
  // `timeoutSeconds` pass; gives everything read so far.
  const std::string& readLines(std::size_t lines, double timeoutSeconds);
  // Everything read so far.
  const std::string& output() const { return output_; }
  // The bytes the child wrote that wait in the pipe, not read yet.
  int unread() const;
  // Stops reading: the child's next write finds no reader.
  void closeOutput();
  void sendSignal(int signal) const;
  int pid() const { return child_; }
  // Reads to the end of the output and waits for the child within
  // `timeoutSeconds`, killing it then.
  ProcessResult wait(double timeoutSeconds);
  // The same without reading: what the child still writes stays in the pipe.
  ProcessResult waitWithoutReading(double timeoutSeconds);

 private:
  // Reads what arrives before `deadline`; false at the deadline or the end.
  bool readSome(std::chrono::steady_clock::time_point deadline);
  // Waits for the child until `deadline`, killing it then; the output is what
  // was read.
  ProcessResult reap(std::chrono::steady_clock::time_point deadline);

  int child_ = -1;
  int reader_ = -1;
  std::string output_;
};

// Runs `body` in a forked child that exits with what it returns, so that
// what it changes of the process (signal handlers, standard output) stays out
// of the test; gives the child's wait status.
int statusOfChild(const std::function<int()>& body);

// Copies the built program into `directory` as "VantiroPlaylist" and returns
// the copy's path, so that its store file lies in that directory.
std::string installProgramCopy(const std::string& builtProgram, const std::string& directory);

// What the shell command `command` writes to standard output, or nothing when
// it cannot be started or does not exit with 0. Its standard error is the
// test's: commands that may complain redirect it themselves.
std::optional<std::string> shellOutput(const std::string& command);
