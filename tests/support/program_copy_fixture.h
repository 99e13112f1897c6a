#pragma once
// A copy of the program built for the test station, alone in a temporary
// directory, so that its store is the file "playlists" there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

class ProgramCopyTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs the copy with `arguments` and `options`, however it ends.
  ProcessResult run(const std::vector<std::string>& arguments = {});

  std::string storePath() const;
  std::string storeBytes() const;

  // What the directory holds besides the program and its store file: the
  // files a run must not leave behind.
  std::vector<std::string> strayFiles() const;

  TempDir dir;
  std::string program;
  ProcessOptions options;
};

// The same for runs that must end by themselves: within 20 s, and not by a
// signal (a failed expectation otherwise).
class CheckedRunTest : public ProgramCopyTest {
 protected:
  void SetUp() override;
  ProcessResult run(const std::vector<std::string>& arguments = {});
};
