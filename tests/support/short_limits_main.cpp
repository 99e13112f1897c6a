// The loopback program with the fetch limits, the follow schedule and the
// store's lock wait of its build (VANTIRO_SHORT_*_MS), so that tests of
// stations that stall or never stop sending, of a process that polls and of
// saves under a held lock end in seconds.
#include <chrono>

#include "app/follow.h"
#include "app/program.h"
#include "http/http_client.h"

int main(int argc, char** argv) {
  using std::chrono::milliseconds;
  ProgramLimits limits;
  limits.fetch = {milliseconds(VANTIRO_SHORT_CONNECT_MS), milliseconds(VANTIRO_SHORT_IDLE_MS),
                  milliseconds(VANTIRO_SHORT_FETCH_MS), milliseconds(VANTIRO_SHORT_FETCH_MS)};
  limits.follow = {milliseconds(VANTIRO_SHORT_FOLLOW_INTERVAL_MS),
                   milliseconds(VANTIRO_SHORT_FOLLOW_LONGEST_MS)};
  limits.saveLockWait = milliseconds(VANTIRO_SHORT_SAVE_LOCK_MS);
  return runProgram(argc, argv, limits);
}
