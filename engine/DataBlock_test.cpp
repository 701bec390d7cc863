/*
 * Checks the record moves of a block view against a plain list that undergoes the same changes.
 * The view keeps no count of records, so each test passes it and must keep it in step with the
 * list. Blocks are small, so that full and empty ones come up.
 */
#include "engine/DataBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace dorven::engine {
namespace {

constexpr std::size_t kRecordSize = 3;
constexpr int kBlockSize = 64;
// (64 - 6) / 3 gives 19 records, with one byte left over.
const int kCapacity = recordsFitting(kBlockSize, kRecordSize);

// The number is spread over two bytes, so records stay distinct for the 500 steps below, and the
// fixed last byte helps to show a shifted copy.
std::vector<std::uint8_t> recordOf(int n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0xAB};
}

// The records a view holds, against a list of them kept beside it.
void expectRecords(const BlockView& view, const std::vector<std::vector<std::uint8_t>>& model) {
  // Compares just the records in the list; bytes after them may be leftovers of an erase or a
  // split.
  for (std::size_t i = 0; i < model.size(); ++i) {
    const std::uint8_t* r = view.recordAt(static_cast<int>(i));
    EXPECT_EQ(std::vector<std::uint8_t>(r, r + kRecordSize), model[i]) << "record " << i;
  }
}

TEST(DataBlockTest, RecordsFollowTheBlockHeaderPacked) {
  std::vector<std::uint8_t> block(kBlockSize, 0);
  const BlockView view(block.data(), kRecordSize);
  EXPECT_EQ(view.recordAt(0), block.data() + kDataBlockHeaderSize);
  EXPECT_EQ(view.recordAt(2), block.data() + kDataBlockHeaderSize + 2 * kRecordSize);
  EXPECT_EQ(view.used(2).size(), kDataBlockHeaderSize + 2 * kRecordSize);
}

TEST(DataBlockTest, InsertsAndErasesKeepTheOtherRecordsInOrder) {
  std::vector<std::uint8_t> block(kBlockSize, 0);
  const BlockView view(block.data(), kRecordSize);
  std::vector<std::vector<std::uint8_t>> model;
  // The fixed seed repeats the same steps on each run.
  std::mt19937 random(7);
  for (int step = 0; step < 500; ++step) {
    const int records = static_cast<int>(model.size());
    // An empty block must insert and a full one must erase; in between, about two steps in three
    // insert, so the block tends to fill.
    const bool insert = records == 0 || (records < kCapacity && random() % 3 != 0);
    if (insert) {
      // One more place than there are records, so that appending is covered too.
      const int at = static_cast<int>(random() % static_cast<unsigned>(records + 1));
      view.insert(at, records, recordOf(step));
      model.insert(model.begin() + at, recordOf(step));
    } else {
      const int at = static_cast<int>(random() % static_cast<unsigned>(records));
      view.erase(at, records);
      model.erase(model.begin() + at);
    }
    expectRecords(view, model);
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + kDataBlockHeaderSize),
              std::vector<std::uint8_t>(kDataBlockHeaderSize, 0))
        << "the block header is the caller's";
  }
}

TEST(DataBlockTest, SplitCopiesTheUpperRecordsToTheStartOfTheNewBlock) {
  // Both ends are included: 0 copies all records to the new block, and 19 copies none.
  for (int keep = 0; keep <= kCapacity; ++keep) {
    std::vector<std::uint8_t> block(kBlockSize, 0), upperBlock(kBlockSize, 0);
    const BlockView lower(block.data(), kRecordSize), upper(upperBlock.data(), kRecordSize);
    std::vector<std::vector<std::uint8_t>> model;
    for (int i = 0; i < kCapacity; ++i) {
      // Inserting at the current count appends.
      lower.insert(i, i, recordOf(i));
      model.push_back(recordOf(i));
    }
    lower.split(keep, kCapacity, upper);
    using Records = std::vector<std::vector<std::uint8_t>>;
    // split leaves the lower block's bytes as they were, so the first `keep` records are what
    // counts there.
    expectRecords(lower, Records(model.begin(), model.begin() + keep));
    expectRecords(upper, Records(model.begin() + keep, model.end()));
  }
}

}  // namespace
}  // namespace dorven::engine
