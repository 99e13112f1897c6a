/*
 * Drives retryOnInterrupt with a callable that fails with scripted errno values, then checks the
 * result, the number of calls made and the errno left behind. The table covers the form with a
 * stop predicate, the last check the form without one.
 */
#include "platform/retry_on_interrupt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// A call that fails with each errno of `failures` in turn, then gives 7.
struct ScriptedCall {
  std::vector<int> failures;
  int calls = 0;
  long operator()() {
    // calls is both the index of the next failure and the count of calls made, so both branches
    // raise it.
    if (static_cast<std::size_t>(calls) < failures.size()) {
      errno = failures[static_cast<std::size_t>(calls++)];
      return -1;
    }
    ++calls;
    return 7;
  }
};

TEST(RetryOnInterrupt, RepeatsOnlyInterruptedCallsAndStopsWhenAsked) {
  struct Case {
    const char* name;
    std::vector<int> failures;
    int stopAfter;  // the stop is asked for once this many calls were made
    long want;
    int wantCalls;
    int wantErrno;
  } cases[] = {
      {"no failure", {}, 100, 7, 1, 0},
      {"interrupted twice", {EINTR, EINTR}, 100, 7, 3, 0},
      {"another error ends it", {EINTR, EIO, EINTR}, 100, -1, 2, EIO},
      {"a stop ends the retries", {EINTR, EINTR, EINTR}, 2, -1, 2, EINTR},
      {"a stop does not end a call that went through", {}, 0, 7, 1, 0},
  };
  for (const Case& c : cases) {
    ScriptedCall call{c.failures};
    errno = 0;
    const long got =
        retryOnInterrupt([&] { return call(); }, [&] { return call.calls >= c.stopAfter; });
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(call.calls, c.wantCalls) << c.name;
    // A success does not reset errno: after two EINTRs ScriptedCall gives 7 and leaves EINTR
    // there.
    if (c.want == -1) {
      EXPECT_EQ(errno, c.wantErrno) << c.name;
    }
  }
  ScriptedCall call{{EINTR, EINTR, EINTR, EINTR}};
  EXPECT_EQ(retryOnInterrupt([&] { return call(); }), 7) << "without a stop, every retry";
  // Four interrupted calls and the one that succeeds.
  EXPECT_EQ(call.calls, 5);
}

}  // namespace
