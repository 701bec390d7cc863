/*
 * Walks the blocks of a table file and its primary index and collects one text per mismatch with
 * the headers and counts stored there. Both entry functions build a Checker and run it once, in a
 * strict or a lenient mode. The strict mode first follows the chain of data blocks, because the
 * header and index checks compare against the list and totals it leaves. The lenient mode skips
 * that and asks just whether the index can be followed inside the files, and its entry function
 * turns the first problem into an exception.
 */
#include "engine/IndexCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "engine/BlobFile.h"
#include "engine/Codec.h"
#include "engine/DataBlock.h"
#include "engine/Errors.h"
#include "engine/PrimaryIndex.h"
#include "engine/TableReader.h"

namespace dorven::engine {

namespace {

namespace fs = std::filesystem;
using codec::getU16;
using codec::getU32;

constexpr std::uint8_t kPrimaryIndexType = 1;

std::vector<std::uint8_t> readAll(platform::Storage& storage, const fs::path& path) {
  auto file = storage.openRead(path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->size()));
  bytes.resize(file->readAt(0, bytes));
  return bytes;
}

std::string hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// Index numbers are stored high byte first with the top bit flipped. Bytes 0x80 0x05 give 0x8005,
// and the XOR with 0x8000 leaves 5; two zero bytes read as 32768.
std::uint16_t indexNumber(const std::uint8_t* p) { return static_cast<std::uint16_t>(((p[0] << 8) | p[1]) ^ 0x8000); }

// Used for both sides of the comparison: walkChain fills one list from the data blocks, checkIndex
// another from the level-1 entries, and the two are matched position by position.
struct ChainBlock {
  std::uint16_t number;
  std::vector<std::uint8_t> firstKey;
  int records;
};

// Every rule of the format our writer keeps, or only whether each block the
// .PX names lies inside its file (what a reader of any engine's files can ask).
enum class Rules { Writer, References };

// Serves a single run: the record total and the lists are not reset, so a second run would add to
// the first one's results.
class Checker {
 public:
  Checker(platform::Storage& storage, const fs::path& dbFile, Rules rules)
      : storage_(storage), dbFile_(dbFile), writerRules_(rules == Rules::Writer) {}

  // h_ comes first since the later steps take sizes and flags from it. walkChain runs before
  // checkHeader and checkIndex because both compare against chain_. A missing .PX goes through
  // rule, so the lenient mode returns an empty list for it.
  std::vector<std::string> run() {
    TableReader table(storage_, dbFile_);
    h_ = table.header();
    if (writerRules_) {
      bytes_ = readAll(storage_, dbFile_);
      walkChain();
      checkHeader();
    }
    if (h_.keyed()) {
      auto px = findCompanionFile(storage_, dbFile_, ".px");
      if (!px) rule("a keyed table without a .PX");
      else checkIndex(*px);
    }
    return problems_;
  }

  void checkIndex(const fs::path& pxFile) {
    const std::vector<std::uint8_t> px = readAll(storage_, pxFile);
    // The lenient mode leaves the file name out, as checkIndexReferences hands the path to the
    // exception itself.
    const std::string where = writerRules_ ? pxFile.filename().string() + ": " : std::string();
    // The fixed offsets read below end before 0x58, where the key field types begin, so this
    // length keeps those reads inside px.
    if (px.size() < 0x58) return problem(where + "shorter than its header");
    const int keyBytes = keySize(h_);
    // Behind the key come three 2-byte numbers: the child block, its record count and one that has
    // to be 0. A 120-byte key makes entries of 126 bytes.
    const int recordSize = keyBytes + 6;
    if (getU16(&px[0x00]) != recordSize) rule(where + "record size " + std::to_string(getU16(&px[0x00])) + ", not " + std::to_string(recordSize));
    if (px[0x04] != kPrimaryIndexType) rule(where + "file type " + std::to_string(px[0x04]) + ", not 1");
    if (getU16(&px[0x21]) != h_.primaryKeyFields) rule(where + "key field count differs from the table's");
    if (px[0x29] != h_.sortOrder) rule(where + "sort order byte differs from the table's");
    if (px[0x2C] != h_.changeCount) rule(where + "stamp 0x2C differs from the table's byte 0x2D");
    if (px[0x39] != h_.fileVersionId) rule(where + "version differs from the table's");
    for (int i = 0; i < h_.primaryKeyFields; ++i)
      if (0x58 + 2 * i + 1 >= static_cast<int>(px.size()) || px[0x58 + 2 * i] != static_cast<std::uint8_t>(h_.fields[i].kind) ||
          px[0x58 + 2 * i + 1] != static_cast<std::uint8_t>(h_.fields[i].sizeByte))
        rule(where + "key field " + std::to_string(i + 1) + " type differs from the table's");
    const int headerSize = getU16(&px[0x02]);
    const int blockSize = px[0x05] * 1024;
    const std::uint16_t fileBlocks = getU16(&px[0x0C]);
    const std::uint16_t root = getU16(&px[0x1E]);
    const int levels = px[0x20];
    if (blockSize == 0 || headerSize == 0) return problem(where + "block or header size 0");
    if (px.size() != static_cast<std::size_t>(headerSize) + static_cast<std::size_t>(fileBlocks) * blockSize)
      rule(where + "file length " + std::to_string(px.size()) + " is not header + " + std::to_string(fileBlocks) + " blocks");
    // The lenient mode leaves chain_ unfilled, so an empty chain says something about the table
    // only under the writer's rules. The return has to come before the root check: an empty index
    // names root 1 while holding 0 blocks, which that check would call outside the file.
    if (writerRules_ && chain_.empty()) {
      if (levels != 0 || root != 1 || getU32(&px[0x06]) != 0 || fileBlocks != 0)
        problem(where + "an empty table needs an empty index (root 1, levels 0, no entries)");
      return;
    }
    if (levels < 1) return rule(where + "levels 0 for a table with records");
    // A file cut short holds fewer blocks than it declares; only those are read.
    const std::size_t blocksPresent = px.size() < static_cast<std::size_t>(headerSize) ? 0 : (px.size() - headerSize) / blockSize;
    // A file of 2560 bytes with a 2048-byte header and 1024-byte blocks has 0 whole blocks,
    // whatever it declares. Taking the smaller count keeps blockAt inside px, and the result fits
    // 16 bits because fileBlocks does.
    const std::uint16_t blocks = static_cast<std::uint16_t>(std::min<std::size_t>(fileBlocks, blocksPresent));
    if (root == 0 || root > blocks) return problem(where + "root block " + std::to_string(root) + " outside the file");
    auto blockAt = [&](std::uint16_t b) { return &px[headerSize + static_cast<std::size_t>(b - 1) * blockSize]; };
    const std::uint32_t dataBlocks = blocksInFile(h_, storage_.openRead(dbFile_)->size());
    std::uint32_t entries = 0;
    std::uint32_t visited = 0;
    std::vector<ChainBlock> level1;
    // Walks block b at depth d; returns its first key and record count.
    std::function<std::optional<std::pair<std::vector<std::uint8_t>, std::uint32_t>>(std::uint16_t, int)> walk =
        [&](std::uint16_t b, int depth) -> std::optional<std::pair<std::vector<std::uint8_t>, std::uint32_t>> {
      if (b == 0 || b > blocks) {
        problem(where + "a child block " + std::to_string(b) + " outside the file");
        return std::nullopt;
      }
      // The falling depth ends every path by itself, but entries that point back up could still
      // multiply the visits from level to level. This count bounds the whole walk: with 3 blocks
      // the fourth visit stops it.
      if (++visited > blocks) {  // each block has one parent: more visits mean a loop
        problem(where + "the index visits block " + std::to_string(b) + " more than once");
        return std::nullopt;
      }
      const std::uint8_t* block = blockAt(b);
      const ConstBlockView view(block, static_cast<std::size_t>(recordSize));
      // The word at offset 4 is the signed distance from the first entry to the last. With
      // 126-byte entries 252 gives 252 / 126 + 1 = 3, and -126 gives 0, an empty block.
      const int count = static_cast<std::int16_t>(getU16(block + 4)) / recordSize + 1;
      // An empty index block names nothing: only our writer's rules forbid it.
      if (count < 0 || (count == 0 && writerRules_) || recordOffsetInBlock(count, recordSize) > static_cast<std::size_t>(blockSize)) {
        problem(where + "block " + std::to_string(b) + " has a bad record count");
        return std::nullopt;
      }
      entries += count;
      std::uint32_t sum = 0;
      for (int i = 0; i < count; ++i) {
        const std::uint8_t* e = view.recordAt(i);
        const std::uint16_t child = indexNumber(e + keyBytes);
        const std::uint16_t records = indexNumber(e + keyBytes + 2);
        if (indexNumber(e + keyBytes + 4) != 0) rule(where + "block " + std::to_string(b) + " entry " + std::to_string(i + 1) + ": third number is not 0");
        std::vector<std::uint8_t> key(e, e + keyBytes);
        // At depth 1 an entry names a data block, above that an index block. A data block out of
        // range is reported without stopping, as it is not read here. The entries are collected
        // left to right, the order the chain is compared in.
        if (depth == 1) {
          if (child == 0 || child > dataBlocks)
            problem(where + "block " + std::to_string(b) + " entry " + std::to_string(i + 1) + " names data block " +
                    std::to_string(child) + ", outside " + dbFile_.filename().string());
          level1.push_back(ChainBlock{child, key, records});
        } else {
          auto below = walk(child, depth - 1);
          // The failure was reported where it was found. Passing it up ends the whole walk, so
          // totals of a partly read tree are not compared.
          if (!below) return std::nullopt;
          if (below->first != key) rule(where + "block " + std::to_string(b) + " entry " + std::to_string(i + 1) + ": key is not the first key of its child");
          if (below->second != records) rule(where + "block " + std::to_string(b) + " entry " + std::to_string(i + 1) + ": count is not the sum of its child's");
        }
        sum += records;
      }
      return std::make_pair(std::vector<std::uint8_t>(view.recordAt(0), view.recordAt(0) + keyBytes), sum);
    };
    auto top = walk(root, levels);
    if (!top || !writerRules_) return;
    if (getU32(&px[0x06]) != entries) problem(where + "entry count " + std::to_string(getU32(&px[0x06])) + ", but the blocks hold " + std::to_string(entries));
    if (level1.size() != chain_.size()) {
      problem(where + std::to_string(level1.size()) + " level-1 entries for " + std::to_string(chain_.size()) + " data blocks");
      return;
    }
    for (std::size_t i = 0; i < chain_.size(); ++i) {
      const std::string entry = where + "level-1 entry " + std::to_string(i + 1) + ": ";
      if (level1[i].number != chain_[i].number) problem(entry + "block " + std::to_string(level1[i].number) + ", chain has " + std::to_string(chain_[i].number));
      if (level1[i].records != chain_[i].records) problem(entry + "count " + std::to_string(level1[i].records) + ", block holds " + std::to_string(chain_[i].records));
      if (level1[i].firstKey != chain_[i].firstKey) problem(entry + "key is not the first key of its block");
    }
  }

 private:
  void problem(const std::string& what) { problems_.push_back(what); }
  // For what only our writer has to keep: silent in the lenient mode, where a problem makes
  // checkIndexReferences throw. Choosing rule or problem for a new check decides whether it can
  // refuse a file made by another engine.
  void rule(const std::string& what) {
    if (writerRules_) problem(what);
  }

  void walkChain() {
    auto file = storage_.openRead(dbFile_);
    const std::uint32_t present = blocksInFile(h_, file->size());
    const int keyBytes = h_.keyed() ? keySize(h_) : 0;
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> previousKey;
    std::uint16_t previous = 0;
    for (std::uint16_t b = h_.firstBlock; b != 0;) {
      // A chain without a loop lists a block once, so more entries than blocks present proves a
      // repeat. The return leaves the totals partial, and the checks that follow may report them
      // too.
      if (chain_.size() > present) return problem("the chain of data blocks loops");
      const DataBlockHeader bh = readDataBlock(*file, dbFile_, h_, present, b, block);
      if (bh.previous != previous) problem("block " + std::to_string(b) + " links back to " + std::to_string(bh.previous) + ", not " + std::to_string(previous));
      if (bh.records == 0) problem("block " + std::to_string(b) + " in the chain is empty");
      const ConstBlockView view(block.data(), h_.recordSize);
      const std::uint8_t* first = view.recordAt(0);
      chain_.push_back(ChainBlock{b, {first, first + keyBytes}, bh.records});
      records_ += bh.records;
      for (int r = 0; r < bh.records; ++r) {
        const std::uint8_t* rec = view.recordAt(r);
        for (const FieldDescriptor& f : h_.fields)
          if (f.kind == FieldKind::AutoIncrement)
            if (auto v = codec::decodeLong(rec + f.offset); v && *v > 0) highestAuto_ = std::max<std::uint32_t>(highestAuto_, *v);
        if (keyBytes > 0) {
          std::vector<std::uint8_t> key(rec, rec + keyBytes);
          // Keys are compared byte by byte as stored, and an equal key fails like a smaller one.
          // previousKey is carried from block to block, so the first record of a block is held
          // against the last of the one before.
          if (!previousKey.empty() && previousKey >= key) problem("block " + std::to_string(b) + " record " + std::to_string(r + 1) + ": key not above the one before");
          previousKey = std::move(key);
        }
      }
      previous = b;
      b = bh.next;
    }
    lastInChain_ = previous;
    // The limit ends a free list that loops: with 5 blocks in the file the count stops at 6, which
    // cannot fit the sum below, so the loop is reported as a wrong total.
    std::uint16_t freeCount = 0;
    for (std::uint16_t f = h_.firstFreeBlock; f != 0 && freeCount <= present; ++freeCount)
      f = readDataBlock(*file, dbFile_, h_, present, f, block).next;
    if (chain_.size() + freeCount != present) problem(std::to_string(chain_.size()) + " blocks in the chain and " + std::to_string(freeCount) + " free of " + std::to_string(present) + " in the file");
  }

  void checkHeader() {
    const std::vector<std::uint8_t>& b = bytes_;
    int recordSize = 0;
    for (const FieldDescriptor& f : h_.fields) recordSize += f.size;
    if (recordSize != h_.recordSize) problem("record size " + std::to_string(h_.recordSize) + ", fields add up to " + std::to_string(recordSize));
    if (h_.hasExtension() && h_.headerSize % 2048 != 0) problem("header size " + std::to_string(h_.headerSize) + " is not a multiple of 2048");
    if (getU16(&b[0x51]) > h_.headerSize) problem("real header size above the header size");
    const std::uint64_t expectedLength = h_.headerSize + static_cast<std::uint64_t>(h_.fileBlocks) * h_.blockSize();
    if (b.size() != expectedLength) problem("file length " + std::to_string(b.size()) + ", header says " + std::to_string(expectedLength));
    if (h_.numRecords != records_) problem("numRecords " + std::to_string(h_.numRecords) + ", the chain holds " + std::to_string(records_));
    if (h_.usedBlocks != chain_.size()) problem("usedBlocks " + std::to_string(h_.usedBlocks) + ", the chain has " + std::to_string(chain_.size()));
    if (getU16(&b[0x3A]) != h_.fileBlocks) problem("maxBlocks (0x3A) differs from fileBlocks");
    if (h_.lastBlock != lastInChain_) problem("lastBlock " + std::to_string(h_.lastBlock) + ", the chain ends at " + std::to_string(lastInChain_));
    if (chain_.empty() && (h_.firstBlock != 0 || h_.lastBlock != 0)) problem("an empty table names a first or last block");
    if (!chain_.empty() && h_.firstBlock != chain_.front().number) problem("firstBlock differs from the chain");
    if ((getU32(&b[0x16]) != 0) != h_.keyed()) problem("byte 0x16 must be non-zero exactly for a keyed table");
    if (getU16(&b[0x21]) != h_.fields.size()) problem("field count at 0x21 differs from the field array");
    if (getU16(&b[0x3E]) != 0x0F1F) problem("word 0x3E is " + hex(getU16(&b[0x3E])) + ", not 0x0F1F");
    // Only a counter that is too low fails; one above the highest value passes, as after the
    // record with that number was deleted.
    if (h_.autoIncrement < highestAuto_) problem("auto-increment counter " + std::to_string(h_.autoIncrement) + " below the highest value " + std::to_string(highestAuto_));
    if (h_.keyed() && !findCompanionFile(storage_, dbFile_, ".px")) problem("file type 0 (keyed) without a .PX");
    if (!h_.keyed() && findCompanionFile(storage_, dbFile_, ".px")) problem("an unkeyed table beside a .PX");
    if (h_.hasExtension()) {
      if (getU32(&b[0x25]) != 0xFF00FF00 || getU32(&b[0x5C]) != 0) problem("encryption words 0x25/0x5C are not 0xFF00FF00/0");
      if (getU16(&b[0x58]) != 0x100 + h_.fileVersionId || getU16(&b[0x5A]) != 0x100 + h_.fileVersionId)
        problem("words 0x58/0x5A do not match version " + std::to_string(h_.fileVersionId));
      if (b[0x56] != 0x20) problem("byte 0x56 is not 0x20");
    }
  }

  platform::Storage& storage_;
  fs::path dbFile_;
  bool writerRules_;
  std::vector<std::uint8_t> bytes_;
  TableHeader h_;
  std::vector<ChainBlock> chain_;
  std::uint32_t records_ = 0;
  std::uint32_t highestAuto_ = 0;
  std::uint16_t lastInChain_ = 0;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> checkTableFiles(platform::Storage& storage, const fs::path& dbFile) {
  return Checker(storage, dbFile, Rules::Writer).run();
}

void checkIndexReferences(platform::Storage& storage, const fs::path& dbFile) {
  const std::vector<std::string> problems = Checker(storage, dbFile, Rules::References).run();
  // In the lenient mode problems come only from checkIndex, which runs only after the .PX was
  // found. The second lookup is dereferenced on that ground and relies on the file still being
  // there.
  if (!problems.empty())
    throw CorruptFileError(*findCompanionFile(storage, dbFile, ".px"), problems.front());
}

}  // namespace dorven::engine
