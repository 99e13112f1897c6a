/*
 * Starts child processes by fork and exec and collects how they ended and what they printed,
 * within a time limit. runProcess captures output through a SpawnedProcess, or gives the child a
 * file or a readerless pipe and just waits. Both ways go through startChild and end in reapChild,
 * which kills at the deadline. A SpawnedProcess owns the child and the read end of its pipe until
 * reap and closeOutput give them up.
 */
#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "platform/clock.h"
#include "tests/support/temp_dir.h"

namespace {

// VANTIRO_TEST_WRAPPER, split at blanks, runs every program the tests start
// through a checker such as valgrind.
std::vector<std::string> wrapperWords() {
  std::vector<std::string> words;
  const char* wrapper = std::getenv("VANTIRO_TEST_WRAPPER");
  std::istringstream in(wrapper ? wrapper : "");
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

using TimePoint = std::chrono::steady_clock::time_point;

TimePoint deadlineAfter(double seconds) {
  // The cast drops fractions of a millisecond: 0.0015 s becomes 1 ms.
  return steadyNow() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

void takeStatus(int status, ProcessResult& result) {
  // An exit with 3 gives exitCode 3 and leaves signal at 0; a death by SIGKILL gives signal 9 and
  // leaves exitCode at -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// Waits for the child, killing it at the deadline.
void reapChild(pid_t child, TimePoint deadline, ProcessResult& result) {
  int status = 0;
  for (;;) {
    // WNOHANG gives 0 while the child still runs, which lets the loop look at the deadline between
    // its 5 ms sleeps. A child that has ended is noticed before the deadline is checked, so it
    // does not count as timed out.
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return;
    if (steadyNow() >= deadline) {
      result.timedOut = true;
      ::kill(child, SIGKILL);
      // Collects the killed child, which would otherwise stay a zombie.
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    sleepUntil(steadyNow() + std::chrono::milliseconds(5));
  }
  takeStatus(status, result);
}

// The environment of this process with LC_ALL set to `locale`; built before
// the fork, since the child of a threaded process may not allocate.
std::vector<std::string> environmentWithLocale(const std::string& locale) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    // The seven characters include the equals sign, so only LC_ALL itself is dropped and the entry
    // added below is the only one.
    if (std::strncmp(*variable, "LC_ALL=", 7) != 0) variables.emplace_back(*variable);
  }
  variables.push_back("LC_ALL=" + locale);
  return variables;
}

// Starts `program` as runProcess describes, its standard output on `output`.
pid_t startChild(const std::string& program, const std::vector<std::string>& arguments,
                 const ProcessOptions& options, int output) {
  // The wrapper comes first, then the prefix, the program and its arguments: "valgrind -q" with
  // the prefix {"prlimit", "--fsize=100"} runs valgrind -q prlimit --fsize=100 program.
  std::vector<std::string> words = wrapperWords();
  words.insert(words.end(), options.prefix.begin(), options.prefix.end());
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of `words`, which must not change or go before the exec;
  // the same holds for `variables` below.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::vector<std::string> variables = environmentWithLocale(options.locale);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(&variable[0]);
  envp.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(output, 1);
    const int error =
        options.errorFile.empty()
            ? devNull
            : ::open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ::dup2(error < 0 ? devNull : error, 2);
    // Exit code 126 tells of a failed change of directory, 127 of a failed exec. _exit skips the
    // exit handlers and the unflushed streams inherited from the test process.
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
      ::_exit(126);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return child;
}

}  // namespace

SpawnedProcess::SpawnedProcess(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const ProcessOptions& options) {
  int pipeFds[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of the
  // write end would hold back the end of file. The child's dup2 onto descriptor 1 clears the flag
  // for its own output.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (options.pipeCapacity > 0) ::fcntl(pipeFds[0], F_SETPIPE_SZ, options.pipeCapacity);
  try {
    child_ = startChild(program, arguments, options, pipeFds[1]);
  } catch (...) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    throw;
  }
  ::close(pipeFds[1]);
  // The parent's write end had to be closed first: the reader sees the end of file only once no
  // write end is left.
  reader_ = pipeFds[0];
}

// FIONREAD counts the waiting bytes without taking them; after closeOutput the count is 0.
int SpawnedProcess::unread() const {
  int count = 0;
  return reader_ >= 0 && ::ioctl(reader_, FIONREAD, &count) == 0 ? count : 0;
}

SpawnedProcess::~SpawnedProcess() {
  closeOutput();
  // After reap child_ is -1, so no signal goes to a process that may have been given the old
  // number since.
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

bool SpawnedProcess::readSome(std::chrono::steady_clock::time_point deadline) {
  while (reader_ >= 0) {
    // Rounded up, so 0.4 ms left still polls for 1 ms; rounded down it would be 0 and end the wait
    // early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steadyNow());
    if (left.count() <= 0) return false;
    struct pollfd waitFor = {reader_, POLLIN, 0};
    const int ready = ::poll(&waitFor, 1, static_cast<int>(left.count()));
    // A timeout or an interrupted poll goes round again, where the time left is worked out anew.
    if (ready <= 0) continue;
    char buffer[65536];
    const ssize_t got = ::read(reader_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // At the end of the output the reader is closed, so later calls give false at once.
    if (got <= 0) {
      closeOutput();
      return false;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  return false;
}

const std::string& SpawnedProcess::readLines(std::size_t lines, double timeoutSeconds) {
  const TimePoint deadline = deadlineAfter(timeoutSeconds);
  // Counts over the whole output, earlier calls included: with two lines already read, asking for
  // 3 waits for one more. A read may bring more lines than asked for.
  while (static_cast<std::size_t>(std::count(output_.begin(), output_.end(), '\n')) < lines &&
         readSome(deadline)) {
  }
  return output_;
}

void SpawnedProcess::closeOutput() {
  if (reader_ >= 0) ::close(reader_);
  reader_ = -1;
}

void SpawnedProcess::sendSignal(int signal) const { ::kill(child_, signal); }

ProcessResult SpawnedProcess::wait(double timeoutSeconds) {
  // One deadline covers both the reading and the waiting, so time spent on output is not granted
  // again to reap.
  const TimePoint deadline = deadlineAfter(timeoutSeconds);
  while (readSome(deadline)) {
  }
  return reap(deadline);
}

ProcessResult SpawnedProcess::waitWithoutReading(double timeoutSeconds) {
  // The read end stays open, so a child that fills the pipe blocks there until the deadline kills
  // it.
  return reap(deadlineAfter(timeoutSeconds));
}

ProcessResult SpawnedProcess::reap(std::chrono::steady_clock::time_point deadline) {
  ProcessResult result;
  reapChild(child_, deadline, result);
  child_ = -1;
  result.output = output_;
  return result;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
  if (options.outputFile.empty() && !options.outputReaderGone) {
    return SpawnedProcess(program, arguments, options).wait(options.timeoutSeconds);
  }
  int output = -1;
  if (options.outputReaderGone) {
    // Closed before the child exists, so its first write already finds no reader.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    ::close(pipeFds[0]);
    output = pipeFds[1];
  } else {
    output = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (output < 0) throw std::runtime_error("cannot open " + options.outputFile);
  }
  const TimePoint deadline = deadlineAfter(options.timeoutSeconds);
  pid_t child = -1;
  try {
    child = startChild(program, arguments, options, output);
  } catch (...) {
    ::close(output);
    throw;
  }
  ::close(output);
  ProcessResult result;
  reapChild(child, deadline, result);
  return result;
}

int statusOfChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  // _exit keeps the forked copy from running on into the rest of the test. Only the low eight bits
  // of the result survive, so 256 arrives as 0.
  if (child == 0) ::_exit(body());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // This is the raw wait status, to be taken apart with WIFEXITED and its kin.
  return status;
}

std::string installProgramCopy(const std::string& builtProgram, const std::string& directory) {
  const std::string copy = directory + "/VantiroPlaylist";
  writeFile(copy, readFile(builtProgram));
  // The copy is written as plain bytes, so the permission to execute has to be set separately.
  if (::chmod(copy.c_str(), 0755) != 0) throw std::runtime_error("chmod failed");
  return copy;
}

std::optional<std::string> shellOutput(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  // Also covers a command ended by a signal; what it printed before failing is dropped.
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}
