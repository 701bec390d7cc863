#pragma once
// A second, independent reader of Paradox tables for tests only: Debian's
// pxlib opens a .db and its facts come back in a neutral structure, so a test
// can check what our engine wrote against another implementation's reading.
// Never linked into the product.
//
// Values are rendered as the reference dumps of the sample tables render
// them (paradox-samples/README.md), except that text is not quoted or
// escaped: A raw bytes in the table's code page (alpha up to its first
// zero byte); S, I, + decimal; N, $ "%.17g"; D "dd/mm/yyyy"; T "hh:mm:ss.mmm";
// @ "dd/mm/yyyy hh:mm:ss.mmm"; L "true"/"false"; # pxlib's decimal text;
// Y "bytes:" and hex. A null is std::nullopt: pxlib calls a field of all
// zero bytes (and a BCD field holding only its decimal count) a value, but
// the format stores nulls that way, so here they are null.
// Blob contents (M, B, F, O, G) are not compared: Debian's pxlib aborts
// ("stack smashing") whenever it opens a blob file, PX_open_blob_file
// included. Such a field renders as "blob:SIZE" with the length from its
// descriptor in the record (for G it counts the 8 bytes before the picture).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorven::engine::testing {

struct PxlibField {
  std::string name;  // raw bytes in the table's code page
  char letter;       // A N $ S I # D T @ M F L + B Y O G
  int typeCode;      // pxlib's code, e.g. 0x01 for alpha
  int length;        // bytes in the record
  int decimals;      // BCD only
};

using PxlibRecord = std::vector<std::optional<std::string>>;

struct PxlibTable {
  int fileType;      // 0 keyed table, 2 unkeyed table, 1 .px, 3-8 secondary index files
  int fileVersion;   // pxlib's 30, 35, 40, 50 or 70
  int recordSize;
  int numRecords;
  int primaryKeyFields;
  int autoInc;
  int codePage;
  int headerSize;
  int maxTableSize;  // block size in KiB
  unsigned fileBlocks;
  unsigned firstBlock;
  unsigned lastBlock;
  int sortOrder;
  bool writeProtected;
  unsigned long encryption;
  std::string tableName;  // as stored inside the file
  std::vector<PxlibField> fields;
  std::vector<PxlibRecord> records;  // in the order of the data block chain
};

// Reads the whole table with pxlib. Throws std::runtime_error naming the
// file when pxlib cannot open it or one of its records.
PxlibTable readWithPxlib(const std::filesystem::path& table);

}  // namespace dorven::engine::testing
