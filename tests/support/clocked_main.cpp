// The loopback program whose wall clock stands still at the instant in
// VANTIRO_TEST_CLOCK (UTC seconds) when that is set, so that tests of the
// history can run a page as if it were read minutes or hours apart.
#include <chrono>
#include <cstdlib>

#include "app/program.h"
#include "platform/clock.h"

namespace {

std::chrono::system_clock::time_point fixedClock() {
  static const long long seconds = std::atoll(std::getenv("VANTIRO_TEST_CLOCK"));
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("VANTIRO_TEST_CLOCK") != nullptr) wallClockCall = fixedClock;
  return runProgram(argc, argv);
}
