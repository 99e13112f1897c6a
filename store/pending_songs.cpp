/*
 * Turns batches of unsaved songs into bytes and back, and trims them to given limits. A batch is
 * written as a stamp field followed by a records field; reading takes such pairs from the front
 * and stops at the first that does not check out, so batches behind a damaged one are not reached.
 * Trimming relies on its input being sorted first, since it walks from the back and stops once a
 * batch no longer fits whole.
 */
#include "store/pending_songs.h"

#include <algorithm>

#include "store/field_coding.h"
#include "store/playlist_entry.h"

namespace {

constexpr std::size_t kStampBytes = 16;
constexpr std::size_t kFieldLengthBytes = 4;
// Two 4-byte lengths and the 16-byte stamp make 24 bytes, what appendBatch adds around the
// records; newestBatches budgets with it, so the two must change together.
constexpr std::size_t kBatchOverhead = 2 * kFieldLengthBytes + kStampBytes;

void appendFixed64(std::string& out, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

std::uint64_t fixed64At(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    // Without the step through unsigned char, a byte of 0x80 or more would be sign-extended where
    // char is signed and set all higher bits.
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}

// Whether `records` is whole records and nothing else.
bool onlyWholeRecords(std::string_view records) {
  std::size_t at = 0;
  // A whole record takes at least 12 bytes, so the loop moves on; empty `records` passes.
  for (std::size_t end = 0; at < records.size() && wholeRecordAt(records, at, end);) at = end;
  return at == records.size();
}

}  // namespace

void appendBatch(std::string& out, const PendingBatch& batch) {
  std::string stamp;
  appendFixed64(stamp, static_cast<std::uint64_t>(batch.clock));
  appendFixed64(stamp, batch.sequence);
  appendField(out, stamp);
  appendField(out, batch.records);
}

std::vector<PendingBatch> readBatches(std::string_view bytes, std::size_t& wholeEnd) {
  std::vector<PendingBatch> batches;
  std::size_t at = 0;
  for (;;) {
    wholeEnd = at;
    // Reading through a copy leaves `wholeEnd` at the last accepted batch even when the stamp is
    // good but the records are not.
    std::size_t next = at;
    std::string_view stamp;
    std::string_view records;
    if (!nextField(bytes, next, stamp) || stamp.size() != kStampBytes ||
        !nextField(bytes, next, records) || !onlyWholeRecords(records)) {
      return batches;
    }
    PendingBatch batch;
    batch.clock = static_cast<std::int64_t>(fixed64At(stamp, 0));
    batch.sequence = fixed64At(stamp, 8);
    batch.records = std::string(records);
    batches.push_back(std::move(batch));
    at = next;
  }
}

void sortOldestFirst(std::vector<PendingBatch>& batches) {
  std::stable_sort(batches.begin(), batches.end(),
                   [](const PendingBatch& a, const PendingBatch& b) {
                     return a.clock != b.clock ? a.clock < b.clock : a.sequence < b.sequence;
                   });
}

// The views point into `batch.records`, so they hold only while that batch lives unchanged.
std::vector<std::string_view> batchRecords(const PendingBatch& batch) {
  std::vector<std::string_view> records;
  const std::string_view all(batch.records);
  std::size_t at = 0;
  for (std::size_t end = 0; wholeRecordAt(all, at, end); at = end) {
    records.push_back(all.substr(at, end - at));
  }
  return records;
}

std::vector<PendingBatch> newestBatches(const std::vector<PendingBatch>& batches,
                                        std::size_t maxRecords, std::size_t maxBytes) {
  // Walked from the newest back, each batch keeping its newest records.
  std::vector<PendingBatch> kept;
  std::size_t records = 0;
  std::size_t bytes = 0;
  for (auto batch = batches.rbegin(); batch != batches.rend(); ++batch) {
    const std::vector<std::string_view> own = batchRecords(*batch);
    // A batch without records (a damaged file's) takes no room and hides nothing.
    if (own.empty()) continue;
    std::size_t first = own.size();
    std::size_t size = kBatchOverhead;
    // With 16-byte records and a limit of 56, 24 + 16 + 16 fits two records, while a third would
    // reach 72.
    while (first > 0 && records < maxRecords && bytes + size + own[first - 1].size() <= maxBytes) {
      --first;
      size += own[first].size();
      ++records;
    }
    // Going on to an older batch with smaller records would leave a gap in the songs kept.
    if (first == own.size()) break;
    PendingBatch part;
    part.clock = batch->clock;
    part.sequence = batch->sequence;
    for (std::size_t i = first; i < own.size(); ++i) part.records += own[i];
    kept.push_back(std::move(part));
    bytes += size;
    if (first > 0) break;
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

std::string encodedBatches(const std::vector<PendingBatch>& batches) {
  std::string bytes;
  for (const PendingBatch& batch : batches) appendBatch(bytes, batch);
  return bytes;
}
