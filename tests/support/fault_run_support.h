#pragma once
// Helpers that the fault runs of the built program share: how the tests were
// built, large hostile inputs, and what a run left beside the program.

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/run_process.h"

// True in the AddressSanitizer build, whose own memory and refusal of an
// address-space limit some measurements must allow for.
bool builtWithAddressSanitizer();

// Whether setpriv can run a program as nobody: only root may switch users.
bool canRunAsNobody();
// The prefix that runs a program as nobody, with no groups.
extern const std::vector<std::string> kAsNobody;

// `unit` again and again until the text holds at least `totalBytes` bytes.
std::string repeated(const std::string& unit, std::size_t totalBytes);

// `names` without the history's files, which a run keeps beside the store.
std::vector<std::string> withoutHistoryFiles(const std::vector<std::string>& names);

// The names in `directory` other than `programName`, the store file and the
// history's files: the files a run must not leave behind.
std::vector<std::string> strayFiles(const std::string& directory, const std::string& programName);

// A run of the program with its wall time and, where GNU time is installed,
// its own peak resident set (-1 where it is not).
struct MeasuredRun {
  ProcessResult result;
  double seconds = 0;
  long peakRssKiB = -1;
};

// Runs `program` as runProcess does, under GNU time, which writes its report
// to `reportPath`. GNU time reports the program's own peak: the rusage of a
// direct child would also count the test process's memory, which the child
// shares between fork and exec.
MeasuredRun runMeasured(const std::string& program, const std::vector<std::string>& arguments,
                        ProcessOptions options, const std::string& reportPath);
