/*
 * Feeds each case's failures and successes to a RunNotices that writes into a string, then
 * compares all that was said, in order, with the expected text.
 */
#include "app/run_notices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Topic = RunNotices::Topic;

TEST(RunNotices, SaysAFailureWhenItStartsOrChangesAndOnceWhenItEnds) {
  struct Step {
    Topic topic;
    bool failed;
    // Cutting the reason from the line lets a case vary the words and keep the reason: "a 3" and
    // "a 6" both give "a", so the second is not said.
    std::string line;  // its first byte is the reason
  };
  struct {
    const char* name;
    std::vector<Step> steps;
    std::string said;
  } cases[] = {
      {"a success alone says nothing", {{Topic::store, false, "again\n"}}, ""},
      {"a failure that repeats",
       {{Topic::store, true, "a\n"}, {Topic::store, true, "a\n"}, {Topic::store, true, "a\n"}},
       "a\n"},
      {"its reason changes",
       {{Topic::store, true, "a\n"}, {Topic::store, true, "b\n"}, {Topic::store, true, "b\n"}},
       "a\nb\n"},
      {"the same reason in other words",
       {{Topic::store, true, "a 3\n"}, {Topic::store, true, "a 6\n"}},
       "a 3\n"},
      {"it ends once, then starts anew",
       {{Topic::store, true, "a\n"},
        {Topic::store, false, "again\n"},
        {Topic::store, false, "again\n"},
        {Topic::store, true, "a\n"}},
       "a\nagain\na\n"},
      {"each topic on its own",
       {{Topic::store, true, "a\n"},
        {Topic::history, true, "a\n"},
        {Topic::history, false, "h again\n"},
        {Topic::store, true, "a\n"}},
       "a\na\nh again\n"},
  };
  for (const auto& c : cases) {
    // A new stream and a new RunNotices for each case, so that no reason said in one case silences
    // a failure in the next.
    std::ostringstream out;
    RunNotices notices(out);
    for (const Step& step : c.steps) {
      if (step.failed) {
        notices.failed(step.topic, step.line.substr(0, 1), step.line);
      } else {
        notices.recovered(step.topic, step.line);
      }
    }
    // The case's name is added to a mismatch, as all cases share this one check.
    EXPECT_EQ(out.str(), c.said) << c.name;
  }
}

}  // namespace
