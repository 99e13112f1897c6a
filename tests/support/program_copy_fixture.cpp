/*
 * Gives each test its own copy of the program in a temporary directory, so that the store path,
 * its bytes and any leftover files are all looked up there.
 */
#include "tests/support/program_copy_fixture.h"

#include "store/playlist_store.h"
#include "tests/support/fault_run_support.h"

void ProgramCopyTest::SetUp() {
  program = installProgramCopy(VANTIRO_LOOPBACK_PROGRAM, dir.path());
}

ProcessResult ProgramCopyTest::run(const std::vector<std::string>& arguments) {
  return runProcess(program, arguments, options);
}

std::string ProgramCopyTest::storePath() const { return dir.file(kStoreFileName); }

std::string ProgramCopyTest::storeBytes() const { return readFile(storePath()); }

std::vector<std::string> ProgramCopyTest::strayFiles() const {
  // The leading :: reaches the free function, which the member of the same name hides; the name
  // passed is what follows the last slash.
  return ::strayFiles(dir.path(), program.substr(program.rfind('/') + 1));
}

void CheckedRunTest::SetUp() {
  ProgramCopyTest::SetUp();
  options.timeoutSeconds = 20;
}

ProcessResult CheckedRunTest::run(const std::vector<std::string>& arguments) {
  const ProcessResult result = ProgramCopyTest::run(arguments);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  return result;
}
