/*
 * Checks the batch coding and the trimming by comparing concatenated record bytes, so both the
 * content and the order of songs count. Small helpers build batches from numbered songs, and
 * tables of cases run the same input against different cuts or limits. Expected sizes are derived
 * from encoded data where possible, but the 24 bytes around a batch's records are written out.
 */
#include "store/pending_songs.h"

#include <gtest/gtest.h>

#include "tests/support/station_fixture.h"

namespace {

// The number goes into the time field, so songs of one prefix differ and a wrong order shows; with
// a one-digit number and a one-letter prefix, a record is 4+2 + 4+1 + 4+1 = 16 bytes.
std::vector<PlaylistEntry> songs(const std::string& prefix, int count) {
  std::vector<PlaylistEntry> entries;
  for (int i = 0; i < count; ++i) entries.emplace_back(prefix + std::to_string(i), "a", "t");
  return entries;
}

PendingBatch batch(std::int64_t clock, std::uint64_t sequence,
                   const std::vector<PlaylistEntry>& entries) {
  return {clock, sequence, recordsOf(entries)};
}

std::string recordsIn(const std::vector<PendingBatch>& batches) {
  std::string records;
  for (const PendingBatch& b : batches) records += b.records;
  return records;
}

TEST(PendingSongs, BatchesReadBackUpToTheFirstCutOrDamagedOne) {
  // The negative clock and INT64_MAX check that the sign and all eight bytes survive the unsigned
  // coding; the middle batch shows that one without records still counts as whole.
  const std::vector<PendingBatch> written = {batch(-5, 1, songs("a", 2)), batch(7, 2, {}),
                                             batch(INT64_MAX, 3, songs("c", 1))};
  const std::string bytes = encodedBatches(written);
  std::size_t end = 0;
  const std::vector<PendingBatch> read = readBatches(bytes, end);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(end, bytes.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].clock, written[i].clock);
    EXPECT_EQ(read[i].sequence, written[i].sequence);
    EXPECT_EQ(read[i].records, written[i].records);
  }

  const std::string twoBatches = encodedBatches({written[0], written[1]});
  std::string halfRecord = twoBatches;
  // Nine bytes hold the first field (4+2) and three bytes of the next length, so the batch's own
  // two fields are complete and only the check of its records can reject it.
  appendBatch(halfRecord, {1, 4, recordsOf(songs("d", 1)).substr(0, 9)});
  const struct {
    const char* name;
    std::string bytes;
    std::size_t batches;
    std::size_t end;
  } cases[] = {
      {"empty", "", 0, 0},
      {"cut inside the last batch", bytes.substr(0, bytes.size() - 3), 2, twoBatches.size()},
      {"cut inside a length", bytes.substr(0, twoBatches.size() + 2), 2, twoBatches.size()},
      {"a batch whose records are cut", halfRecord, 2, twoBatches.size()},
      {"records of another form", recordsOf(songs("e", 3)), 0, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value that no case expects, so a call that left it unset would fail, also where
    // the expected end is 0.
    std::size_t wholeEnd = 99;
    EXPECT_EQ(readBatches(c.bytes, wholeEnd).size(), c.batches) << c.name;
    EXPECT_EQ(wholeEnd, c.end) << c.name;
  }
}

TEST(PendingSongs, OldestFirstAndTrimmingDropsOnlyTheOldest) {
  // Two batches share clock 20 and stand in reverse sequence, so sorting by clock alone would
  // leave b2 before b1.
  std::vector<PendingBatch> batches = {batch(30, 1, songs("c", 3)), batch(10, 2, songs("a", 3)),
                                       batch(20, 4, songs("b2", 1)), batch(20, 3, songs("b1", 1))};
  sortOldestFirst(batches);
  const std::vector<PlaylistEntry> all =
      joined(joined(joined(songs("a", 3), songs("b1", 1)), songs("b2", 1)), songs("c", 3));
  EXPECT_EQ(recordsIn(batches), recordsOf(all));

  // All records here but b1's and b2's have this size. The byte limit 24 + 2 * 16 = 56 therefore
  // takes the stamp and two of the three newest songs, and the walk ends inside that batch.
  const std::size_t oneRecord = recordsOf(songs("c", 1)).size();
  const struct {
    const char* name;
    std::size_t maxRecords;
    std::size_t maxBytes;
    std::size_t keptRecords;
    std::size_t keptBatches;
  } cases[] = {
      {"room for all", 100, 1 << 20, 8, 4},
      {"five records", 5, 1 << 20, 5, 3},
      {"part of the oldest kept batch", 4, 1 << 20, 4, 2},
      {"bytes for two records and the batch's stamp", 100, 24 + 2 * oneRecord, 2, 1},
      {"no room", 0, 1 << 20, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<PendingBatch> kept = newestBatches(batches, c.maxRecords, c.maxBytes);
    EXPECT_EQ(kept.size(), c.keptBatches) << c.name;
    // What is kept must be exactly the tail of the sorted songs: a limit of five gives the three c
    // songs, b2 and b1.
    EXPECT_EQ(recordsIn(kept),
              recordsOf(std::vector<PlaylistEntry>(
                  all.end() - static_cast<std::ptrdiff_t>(c.keptRecords), all.end())))
        << c.name;
    EXPECT_LE(encodedBatches(kept).size(), c.maxBytes) << c.name;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      // Kept batches line up with the end of the input, and one that lost records must still carry
      // its clock, or a later sort would misplace it.
      EXPECT_EQ(kept[i].clock, batches[batches.size() - kept.size() + i].clock) << c.name;
    }
  }
}

TEST(PendingSongs, EmptyBatchDoesNotHideTheOlderOnes) {
  // A damaged file may hold a batch without records; the older batches
  // still count while there is room.
  const std::vector<PendingBatch> batches = {batch(10, 1, songs("a", 3)), batch(20, 2, {}),
                                             batch(30, 3, songs("c", 3))};
  // With a limit of four, the three c songs leave room for one, so the walk has to pass the empty
  // batch and take the last a song.
  const struct {
    std::size_t maxRecords;
    std::vector<PlaylistEntry> kept;
  } cases[] = {
      {100, joined(songs("a", 3), songs("c", 3))},
      {4, joined(std::vector<PlaylistEntry>(1, songs("a", 3).back()), songs("c", 3))},
      {3, songs("c", 3)},
  };
  for (const auto& c : cases) {
    const std::vector<PendingBatch> kept = newestBatches(batches, c.maxRecords, 1 << 20);
    EXPECT_EQ(recordsIn(kept), recordsOf(c.kept)) << c.maxRecords;
    for (const PendingBatch& part : kept) EXPECT_FALSE(part.records.empty()) << c.maxRecords;
  }
}

}  // namespace
