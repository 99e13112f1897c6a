#include "platform/held_side_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

TEST(HeldSideFile, OneHolderAtATimeAndOnlyWhileItsNameStandsForIt) {
  const ManualClock clock;
  TempDir dir;
  const FilePlace place(dir.file("data"));
  {
    HeldSideFile first(place, "data.pending", 64, true, milliseconds(0));
    ASSERT_TRUE(first.held());
    const HeldSideFile second(place, "data.pending", 64, true, milliseconds(50));
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.busy());
    // Removed by its holder: the next one makes a new file, not the old one.
    ASSERT_TRUE(first.append(0, "old"));
    first.remove();
  }
  HeldSideFile again(place, "data.pending", 64, true, milliseconds(0));
  ASSERT_TRUE(again.held());
  EXPECT_EQ(again.read().bytes, "");
  EXPECT_FALSE(HeldSideFile(place, "missing.pending", 64, false, milliseconds(0)).held());
  EXPECT_EQ(HeldSideFile(place, "missing.pending", 64, false, milliseconds(0)).state(),
            SideFileState::missing);
}

TEST(HeldSideFile, AppendDropsACutTailAndReplaceWritesAFreshFile) {
  TempDir dir;
  const FilePlace place(dir.file("data"));
  HeldSideFile file(place, "data.pending", 16, true, milliseconds(0));
  ASSERT_TRUE(file.held());
  ASSERT_TRUE(file.append(0, "whole"));
  ASSERT_TRUE(file.append(5, "cut"));
  // A kill left "cut" half-done: the next writer keeps only the first 5 bytes.
  ASSERT_TRUE(file.append(5, "+more"));
  EXPECT_EQ(readFile(dir.file("data.pending")), "whole+more");
  EXPECT_FALSE(file.append(10, "far too many bytes")) << "past the cap";
  EXPECT_EQ(readFile(dir.file("data.pending")), "whole+more");

  ASSERT_TRUE(file.replace("fresh"));
  EXPECT_EQ(readFile(dir.file("data.pending")), "fresh");
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"data.pending"});
  // The replaced file is another one: a waiting writer opens it anew.
  const HeldSideFile next(place, "data.pending", 16, true, milliseconds(0));
  ASSERT_TRUE(next.held());
  EXPECT_EQ(next.read().bytes, "fresh");
}

}  // namespace
