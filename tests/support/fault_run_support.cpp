#include "tests/support/fault_run_support.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "store/history_recording.h"
#include "store/playlist_store.h"
#include "tests/support/temp_dir.h"

bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

bool canRunAsNobody() {
  if (::geteuid() != 0) return false;
  ProcessOptions quick;
  quick.timeoutSeconds = 10;
  return runProcess("setpriv", {"--version"}, quick).exitCode == 0;
}

const std::vector<std::string> kAsNobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};

std::string repeated(const std::string& unit, std::size_t totalBytes) {
  std::string text;
  text.reserve(totalBytes + unit.size());
  while (text.size() < totalBytes) text += unit;
  return text;
}

std::vector<std::string> withoutHistoryFiles(const std::vector<std::string>& names) {
  std::vector<std::string> others;
  for (const std::string& name : names) {
    // The database, SQLite's journal files and the pending songs beside it.
    if (name.rfind(kHistoryFileName, 0) != 0) {
      others.push_back(name);
    }
  }
  return others;
}

std::vector<std::string> strayFiles(const std::string& directory, const std::string& programName) {
  std::vector<std::string> stray;
  for (const std::string& name : withoutHistoryFiles(listDirectory(directory))) {
    if (name != programName && name != kStoreFileName) stray.push_back(name);
  }
  return stray;
}

MeasuredRun runMeasured(const std::string& program, const std::vector<std::string>& arguments,
                        ProcessOptions options, const std::string& reportPath) {
  static const std::string kTimeProgram = "/usr/bin/time";
  if (::access(kTimeProgram.c_str(), X_OK) == 0) {
    const std::vector<std::string> timed = {kTimeProgram, "-f", "%M", "-o", reportPath};
    options.prefix.insert(options.prefix.begin(), timed.begin(), timed.end());
  }
  ::unlink(reportPath.c_str());
  MeasuredRun run;
  const auto start = std::chrono::steady_clock::now();
  run.result = runProcess(program, arguments, options);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The figure is the report's last line; a line about the exit status may precede it.
  std::istringstream lines(readFile(reportPath));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) run.peakRssKiB = std::strtol(line.c_str(), nullptr, 10);
  }
  return run;
}
