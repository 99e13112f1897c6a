#include "history/history_marker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_recording.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<HistoryPlay> playsTitled(const std::string& title) {
  HistoryPlay play;
  play.start = 1797922800;
  play.timeCell = "Fr 08:15";
  play.artist = "a";
  play.title = title;
  play.firstSeen = 1797923000;
  play.searchText = "a\n" + title;
  return {play};
}

// A marker is rewritten over its old bytes, so a reader may find the start of
// the new one before the end of the old: such bytes, however they read, must
// vouch for nothing.
TEST(HistoryMarkerUnitTest, AMarkerThatIsNotWholeVouchesForNothing) {
  TempDir dir;
  const std::vector<HistoryPlay> recorded = playsTitled("eins");
  const std::vector<HistoryPlay> other = playsTitled("zwei");
  ASSERT_TRUE(recordHistory(dir.path(), playsOf(recorded)));
  const FilePlace place(historyDatabasePath(dir.path()));
  const std::string markerPath = historyDatabasePath(dir.path()) + kMarkerSuffix;
  EXPECT_TRUE(markerVouchesFor(place, playsOf(recorded)));
  const std::string whole = readFile(markerPath);

  writeMarker(place, playsOf(other));
  const std::string newer = readFile(markerPath);
  ASSERT_EQ(newer.size(), whole.size());
  const std::size_t title = whole.find("eins");
  ASSERT_NE(title, std::string::npos);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      // The new head over the old plays, which are as long as the new ones.
      {"new start, old end", newer.substr(0, title) + whole.substr(title)},
      // The old head over the new plays, which the database does not hold.
      {"old start, new end", whole.substr(0, title) + newer.substr(title)},
      {"cut", newer.substr(0, newer.size() - 1)},
  };
  for (const auto& c : cases) {
    writeFile(markerPath, c.bytes);
    EXPECT_FALSE(markerVouchesFor(place, playsOf(recorded))) << c.name;
    EXPECT_FALSE(markerVouchesFor(place, playsOf(other))) << c.name;
  }
  writeFile(markerPath, newer);
  EXPECT_TRUE(markerVouchesFor(place, playsOf(other)));
}

// A marker left by the version before, which had no hash, still vouches, so
// that the runs it let watch without opening the database are recorded.
TEST(HistoryMarkerUnitTest, AMarkerWithoutAHashFromTheVersionBeforeIsStillRead) {
  TempDir dir;
  const std::vector<HistoryPlay> recorded = playsTitled("eins");
  ASSERT_TRUE(recordHistory(dir.path(), playsOf(recorded)));
  const FilePlace place(historyDatabasePath(dir.path()));
  const std::string markerPath = historyDatabasePath(dir.path()) + kMarkerSuffix;
  const std::string hashed = readFile(markerPath);
  const std::size_t headEnd = hashed.find('\n');
  const std::size_t hashStart = hashed.rfind(' ', headEnd);
  ASSERT_NE(headEnd, std::string::npos);
  std::string unhashed = hashed.substr(0, hashStart) + hashed.substr(headEnd);
  unhashed.replace(0, std::string("vantiro history marker 2").size(), "vantiro history marker 1");
  writeFile(markerPath, unhashed);
  EXPECT_TRUE(markerVouchesFor(place, playsOf(recorded)));
  EXPECT_TRUE(noteWatchedRun(place, playsOf(recorded)));
  EXPECT_EQ(readWatchedRuns(place).runs.size(), 1u);
}

}  // namespace
