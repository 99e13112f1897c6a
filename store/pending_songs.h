#pragma once
// Songs that a run could not save, left beside the store in its user's one
// pending file for a later save. The file is a list of batches, each the new
// songs of one run with that run's clock and a sequence, so that a merge
// takes them in the order in which they were read, whatever order the runs
// wrote them in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PendingBatch {
  std::int64_t clock = 0;      // when its run read the songs: nanoseconds since the epoch
  std::uint64_t sequence = 0;  // orders batches of one clock as they were left
  std::string records;         // whole records, as in the store file
};

// A batch as two length-prefixed fields, as a record's fields are written:
// 16 bytes of clock and sequence, both little-endian, then its records.
void appendBatch(std::string& out, const PendingBatch& batch);

// The whole batches at the start of `bytes`, up to the first one that is cut
// (by a writer killed part-way) or does not hold whole records; `wholeEnd` is
// set to where they end.
std::vector<PendingBatch> readBatches(std::string_view bytes, std::size_t& wholeEnd);

// Oldest first, by clock, then sequence; batches alike in both keep their order.
void sortOldestFirst(std::vector<PendingBatch>& batches);

// The records of each batch, in order.
std::vector<std::string_view> batchRecords(const PendingBatch& batch);

// The newest of `batches`, which are oldest first: at most `maxRecords`
// records, and at most `maxBytes` bytes as appendBatch writes them. Only the
// oldest records are dropped.
std::vector<PendingBatch> newestBatches(const std::vector<PendingBatch>& batches,
                                        std::size_t maxRecords, std::size_t maxBytes);

// The bytes of all `batches` as appendBatch writes them.
std::string encodedBatches(const std::vector<PendingBatch>& batches);
