// The loopback program whose wall clock stands still at the instant in
// VANTIRO_TEST_CLOCK (UTC seconds) when that is set, so that tests of the
// history can run a page as if it were read minutes or hours apart.
#include <chrono>
#include <cstdlib>

#include "app/program.h"
#include "platform/clock.h"

int main(int argc, char** argv) {
  const char* fixed = std::getenv("VANTIRO_TEST_CLOCK");
  if (fixed == nullptr) return runProgram(argc, argv);
  Clock clock = systemClock();
  const WallClock::time_point at{std::chrono::seconds(std::atoll(fixed))};
  clock.wallNow = [at] { return at; };
  const ScopedClock fixedWallClock(clock);
  return runProgram(argc, argv);
}
