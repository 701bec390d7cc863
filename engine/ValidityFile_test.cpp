// Validity checks across rewrites: kept by a pack, carried over with the new
// field list and family stamp when the fields they guard keep their place and
// storage, dropped with a warning when they no longer fit.

#include "engine/ValidityFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/Codec.h"
#include "engine/Restructure.h"
#include "engine/RewriteTestTables.h"

namespace dorven::engine {
namespace {

using namespace rewritetest;
using platform::hostStorage;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kEntriesAt = 0x35;
const Bytes kEntries = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};  // "field 1 required"

Bytes readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A .VAL in the level-5 layout: stamp, version, one check entry, and the footer
// with the table's field list.
Bytes validityFor(const TableHeader& h, std::uint8_t version) {
  Bytes b(kEntriesAt, 0);
  auto put = [&b](std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t x : bytes) b.push_back(x);
  };
  b[0] = h.familyStamp;
  b[1] = version;
  b[2] = 1;
  for (std::uint8_t x : kEntries) b.push_back(x);
  codec::putU32(&b[0x09], static_cast<std::uint32_t>(b.size()));
  b.push_back(static_cast<std::uint8_t>(h.fields.size()));
  put({0, 7, 7, 7, 7});
  for (std::size_t i = 0; i < h.fields.size(); ++i) put({static_cast<std::uint8_t>(i + 1), 0});
  for (const FieldDescriptor& f : h.fields) put({static_cast<std::uint8_t>(f.kind), static_cast<std::uint8_t>(f.sizeByte)});
  Bytes path(79, 0);
  std::copy_n("C:\\DATA\\CUST.DB", 15, path.begin());
  for (std::uint8_t x : path) b.push_back(x);
  for (const FieldDescriptor& f : h.fields) {
    for (char c : f.name) b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(0);
  }
  return b;
}

class ValidityFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeKeyedTable(hostStorage(), db_, 30);
    writeBytes(val_, validityFor(Table(hostStorage(), db_).header(), 0x0B));
  }
  TempFolder folder_;
  fs::path db_ = folder_.path() / "CUST.DB";
  fs::path val_ = folder_.path() / "CUST.VAL";
};

TEST_F(ValidityFileTest, APackKeepsTheFileAsItIs) {
  const Bytes before = readBytes(val_);
  EXPECT_TRUE(packTable(hostStorage(), db_).empty());
  EXPECT_EQ(readBytes(val_), before);
}

TEST_F(ValidityFileTest, AnAddedColumnCarriesTheChecksOverWithTheNewFieldList) {
  EXPECT_TRUE(addColumn(hostStorage(), db_, {"CTax", FieldKind::Money, 8}).empty());
  const TableHeader after = Table(hostStorage(), db_).header();
  const Bytes val = readBytes(val_);
  EXPECT_EQ(val, validityFor(after, 0x0B));
  EXPECT_EQ(val[0], readBytes(db_)[0x2E]);
  EXPECT_TRUE(std::equal(kEntries.begin(), kEntries.end(), val.begin() + kEntriesAt));
}

TEST_F(ValidityFileTest, ChecksThatNoLongerFitAreDroppedWithAWarning) {
  std::vector<NewField> fields = currentFields(Table(hostStorage(), db_).header());
  fields[3].definition = {"Qty", FieldKind::Long, 4};
  const Warnings warnings = restructureTable(hostStorage(), db_, fields);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "validity checks CUST.VAL dropped: field \"Qty\" changed its type or size");
  EXPECT_FALSE(fs::exists(val_));
}

TEST_F(ValidityFileTest, AnUnknownLayoutIsDroppedWithAWarning) {
  writeBytes(val_, validityFor(Table(hostStorage(), db_).header(), 0x01));
  const Warnings warnings = addColumn(hostStorage(), db_, {"CTax", FieldKind::Money, 8});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("CUST.VAL dropped: its layout is not one the engine knows"), std::string::npos);
  EXPECT_FALSE(fs::exists(val_));
}

}  // namespace
}  // namespace dorven::engine
