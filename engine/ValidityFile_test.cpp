// Validity checks across rewrites: kept by a pack, carried over with the new
// field list and family stamp when the fields they guard keep their place and
// storage or widen exactly (their values then stored in the new kind),
// dropped with a warning when they no longer fit.

#include "engine/ValidityFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/Codec.h"
#include "engine/Restructure.h"
#include "engine/testing/RewriteTestTables.h"
#include "engine/ValidityChecks.h"
#include "engine/testing/ValidityTestFiles.h"

namespace dorven::engine {
namespace {

using namespace rewritetest;
using namespace validitytest;
using platform::hostStorage;

// Positions in the table's field list, counted from 0. They serve both as the `field` of a check
// and as the index into header().fields.
constexpr int kId = 0, kName = 1, kAmount = 2, kQty = 3;

// A file that cannot be opened gives an empty result, not an error, so a caller that indexes the
// bytes must know the file is there.
Bytes readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Opening truncates, so a shorter content leaves no tail of the old file behind.
void writeBytes(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Checks on four fields of the keyed table: the key, a text, money and a short.
std::vector<FieldChecks> tableChecks() {
  // Each limit holds the alternative that its field decodes to: an int64 for Id and Qty, a double
  // for the money. storedAs and the comparison in expectChecks depend on this.
  return {
      {.field = kId, .required = true, .minimum = Value{std::int64_t{1}}},
      {.field = kName, .defaultValue = Value{std::string("none")}, .picture = "&*?"},
      {.field = kAmount, .minimum = Value{0.0}, .maximum = Value{1000.0}},
      {.field = kQty, .required = true, .minimum = Value{std::int64_t{-5}}, .maximum = Value{std::int64_t{250}},
       .defaultValue = Value{std::int64_t{5}}, .picture = "###"},
  };
}

// The checks as a field of kind `now` holds them: integers become doubles in
// a number or money field.
FieldChecks storedAs(FieldChecks c, FieldKind now) {
  // A short and a long both decode to int64, so a widening to a long leaves the expected checks as
  // they are.
  if (now != FieldKind::Number && now != FieldKind::Money) return c;
  // Limits that are not set stay unset. One that is set must hold an int64, or std::get throws;
  // for ShortToMoney the minimum -5 becomes -5.0.
  for (auto* v : {&c.minimum, &c.maximum, &c.defaultValue})
    if (*v) *v = Value{static_cast<double>(std::get<std::int64_t>(**v))};
  return c;
}

// Compares name, kind and size byte in order. The count is compared first, so that the loop cannot
// index past the end of the header's list.
bool sameFieldList(const std::vector<FieldDescriptor>& fields, const TableHeader& h) {
  if (fields.size() != h.fields.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name != h.fields[i].name || fields[i].kind != h.fields[i].kind ||
        fields[i].sizeByte != h.fields[i].sizeByte)
      return false;
  return true;
}

// Gives each test a fresh keyed table with a .VAL beside it that fits it. The tests change the
// table through the engine and then look at what became of the .VAL on disk.
class ValidityFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table must come first, because the .VAL is built from the header read back from it.
    makeKeyedTable(hostStorage(), db_, 30);
    writeBytes(val_, validityFile(header(), tableChecks()));
  }
  // Opens the table anew on each call, so after a restructure it gives the changed field list and
  // not the one from SetUp.
  TableHeader header() const { return TableReader(hostStorage(), db_).header(); }

  // The table's fields with field `index` changed to `kind` and `sizeByte`.
  Warnings change(int index, FieldKind kind, int sizeByte) {
    // Starts from the current list, so the field at `index` is the only one that differs and any
    // warning is due to it.
    std::vector<NewField> fields = currentFields(header());
    fields[static_cast<std::size_t>(index)].definition.kind = kind;
    fields[static_cast<std::size_t>(index)].definition.sizeByte = sizeByte;
    return restructureTable(hostStorage(), db_, fields);
  }

  // The .VAL describes the table as it now is and holds `checks`.
  void expectChecks(const std::vector<FieldChecks>& checks) {
    // Ends only this helper when the file is gone; the calling test goes on with its next line.
    ASSERT_TRUE(fs::exists(val_));
    const TableHeader h = header();
    const ReadBack val = readValidity(readBytes(val_));
    // The .VAL belongs to the table only while its stamp equals the byte at 0x2E of the .DB, so
    // both are read after the change.
    EXPECT_EQ(val.familyStamp, readBytes(db_)[0x2E]);
    EXPECT_EQ(val.nextFieldId, h.fields.size() + 1);
    EXPECT_TRUE(sameFieldList(val.fields, h));
    EXPECT_EQ(val.checks, checks);
  }

  // The folder is declared before the two paths because their initialisers use it, and members are
  // initialised in the order of declaration.
  TempFolder folder_;
  fs::path db_ = folder_.path() / "CUST.DB";
  fs::path val_ = folder_.path() / "CUST.VAL";
};

TEST_F(ValidityFileTest, APackKeepsTheFileAsItIs) {
  // Compared byte by byte, which is stricter than expectChecks: a file rewritten with the same
  // checks but other bytes would fail.
  const Bytes before = readBytes(val_);
  EXPECT_TRUE(packTable(hostStorage(), db_).empty());
  EXPECT_EQ(readBytes(val_), before);
}

TEST_F(ValidityFileTest, AnAddedColumnCarriesTheChecksOverWithTheNewFieldList) {
  EXPECT_TRUE(addColumn(hostStorage(), db_, {"CTax", FieldKind::Money, 8}).empty());
  expectChecks(tableChecks());
  Bytes expected = validityFile(header(), tableChecks());
  // Since these eight bytes are taken from the file itself, the comparison below really tests the
  // bytes from offset 8 on.
  std::copy_n(readBytes(val_).begin(), 8, expected.begin());  // the header's run-time bytes are the file's
  EXPECT_EQ(readBytes(val_), expected);
}

// The ledger's changes in a run: two money columns added at the end, then the
// short widened to a long.
TEST_F(ValidityFileTest, TheLedgersThreeChangesKeepEveryCheckWithTheWidenedValuesAsLongs) {
  EXPECT_TRUE(addColumn(hostStorage(), db_, {"CTax", FieldKind::Money, 8}).empty());
  EXPECT_TRUE(addColumn(hostStorage(), db_, {"Misc", FieldKind::Money, 8}).empty());
  // The new columns went to the end, so kQty still points at the same field.
  EXPECT_TRUE(change(kQty, FieldKind::Long, 4).empty());
  EXPECT_EQ(header().fields[kQty].kind, FieldKind::Long);
  // This compares decoded values, and -5 is the same int64 from a short or a long. The search for
  // bytes below is what shows the stored width.
  expectChecks(tableChecks());
  // The long encoding of Qty's minimum, -5, right after its entry.
  const Bytes val = readBytes(val_);
  // -5 is FF FF FF FB in 32-bit two's complement; with the sign bit flipped and the high byte
  // first it is stored as 7F FF FF FB.
  const Bytes longMinus5 = {0x7F, 0xFF, 0xFF, 0xFB};
  EXPECT_NE(std::search(val.begin(), val.end(), longMinus5.begin(), longMinus5.end()), val.end());
}

struct Widening {
  const char* name;
  int field;
  FieldKind kind;
  int sizeByte;
};

// GoogleTest finds this overload by the argument's type and prints the name in place of a dump of
// the struct's bytes.
void PrintTo(const Widening& w, std::ostream* os) { *os << w.name; }

class ValidityWideningTest : public ValidityFileTest, public ::testing::WithParamInterface<Widening> {};

TEST_P(ValidityWideningTest, KeepsTheChecksWithTheValuesInTheNewKind) {
  const Widening w = GetParam();
  EXPECT_TRUE(change(w.field, w.kind, w.sizeByte).empty());
  std::vector<FieldChecks> expected = tableChecks();
  // Only the widened field's checks change form. For ShortToNumber, Qty's -5, 250 and 5 are
  // expected as -5.0, 250.0 and 5.0, while Id keeps its integer 1.
  for (FieldChecks& c : expected)
    if (c.field == w.field) c = storedAs(c, w.kind);
  expectChecks(expected);
}

// The last argument names each case from its struct; GoogleTest needs these names to be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Widenings, ValidityWideningTest,
                         ::testing::Values(Widening{"ShortToLong", kQty, FieldKind::Long, 4},
                                           Widening{"ShortToNumber", kQty, FieldKind::Number, 8},
                                           Widening{"ShortToMoney", kQty, FieldKind::Money, 8},
                                           Widening{"LongKeyToNumber", kId, FieldKind::Number, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Dropping {
  const char* name;
  int field;
  FieldKind kind;
  int sizeByte;
  std::vector<FieldChecks> checks;  // the file's checks
  std::size_t referenceSection;     // where its referential integrity starts, 0 for none
  std::string why;
};

void PrintTo(const Dropping& d, std::ostream* os) { *os << d.name; }

class ValidityDroppingTest : public ValidityFileTest, public ::testing::WithParamInterface<Dropping> {};

TEST_P(ValidityDroppingTest, DropsTheFileWithAWarning) {
  const Dropping d = GetParam();
  Bytes val = validityFile(header(), d.checks);
  // Writes the section's offset over the one in the finished file. With 0 the file stays as
  // validityFile built it.
  if (d.referenceSection != 0) codec::putU32(&val[0x0D], static_cast<std::uint32_t>(d.referenceSection));
  writeBytes(val_, val);
  // Compares the whole list, so a second warning would fail the test as well.
  EXPECT_EQ(change(d.field, d.kind, d.sizeByte), Warnings{"validity checks CUST.VAL dropped: " + d.why});
  EXPECT_FALSE(fs::exists(val_));
}

// Holds a lookup and no limits, so that nothing but the lookup can stand in the way of the
// widening.
const std::vector<FieldChecks> kLookupOnQty = {{.field = kQty, .lookupTable = "QTYS.DB"}};

// The first three cases fail through the field's own change. The last two widen Qty from short to
// long, which is carried over elsewhere in these tests, so there the lookup or the integrity
// section alone causes the drop.
INSTANTIATE_TEST_SUITE_P(
    Changes, ValidityDroppingTest,
    ::testing::Values(
        Dropping{"LongNarrowedToShort", kId, FieldKind::Short, 2, tableChecks(), 0,
                 "field \"Id\" changed its type or size"},
        Dropping{"AlphaShortened", kName, FieldKind::Alpha, 10, tableChecks(), 0,
                 "field \"Name\" changed its type or size"},
        // The table sorts text by a language order, which the engine does not know.
        Dropping{"AlphaLengthenedUnderALanguageSort", kName, FieldKind::Alpha, 30, tableChecks(), 0,
                 "field \"Name\" changed its type or size"},
        Dropping{"WidenedWithALookup", kQty, FieldKind::Long, 4, kLookupOnQty, 0,
                 "field \"Qty\" changed its type and has a table lookup"},
        Dropping{"WidenedWithReferentialIntegrity", kQty, FieldKind::Long, 4, {}, kEntriesAt,
                 "a field changed its type and the file holds referential integrity"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValidityFileTest, ChecksLaidOutOtherwiseAreDroppedWhenAFieldWidens) {
  Bytes val = validityFile(header(), tableChecks());
  val[2] = 3;  // one entry fewer than the file holds
  writeBytes(val_, val);
  // The same widening succeeds with an intact file, so the warning here comes from the count, 3
  // against the four entries written.
  EXPECT_EQ(change(kQty, FieldKind::Long, 4),
            Warnings{"validity checks CUST.VAL dropped: its checks are not laid out as the engine knows"});
  EXPECT_FALSE(fs::exists(val_));
}

TEST_F(ValidityFileTest, AnUnknownLayoutIsDroppedWithAWarning) {
  writeBytes(val_, validityFile(header(), tableChecks(), 0x01));
  const Warnings warnings = addColumn(hostStorage(), db_, {"CTax", FieldKind::Money, 8});
  // Must stop the test when the list is empty, since the next line reads its first element.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("CUST.VAL dropped: its layout is not one the engine knows"), std::string::npos);
  EXPECT_FALSE(fs::exists(val_));
}

// The sort order decides only the text cases: Alpha 10 to 20 is exact under "ascii" but not under
// "intl850", while a long to money is exact under "intl850" too.
TEST(ValidityChecksTest, WideningsThatKeepEveryValue) {
  struct Case {
    FieldKind from;
    int fromSize;
    FieldKind to;
    int toSize;
    const char* sortOrder;
    bool exact;
  } cases[] = {
      {FieldKind::Short, 2, FieldKind::Long, 4, "ascii", true},
      {FieldKind::Short, 2, FieldKind::Number, 8, "ascii", true},
      {FieldKind::Long, 4, FieldKind::Money, 8, "intl850", true},
      {FieldKind::Long, 4, FieldKind::Short, 2, "ascii", false},
      {FieldKind::Number, 8, FieldKind::Long, 4, "ascii", false},
      {FieldKind::Short, 2, FieldKind::AutoIncrement, 4, "ascii", false},
      {FieldKind::Alpha, 10, FieldKind::Alpha, 20, "ascii", true},
      {FieldKind::Alpha, 10, FieldKind::Alpha, 20, "intl850", false},
      {FieldKind::Alpha, 20, FieldKind::Alpha, 10, "ascii", false},
      {FieldKind::Short, 2, FieldKind::Alpha, 10, "ascii", false},
  };
  for (const Case& c : cases) {
    const FieldDescriptor from{"F", c.from, c.fromSize, c.fromSize};
    const FieldDescriptor to{"F", c.to, c.toSize, c.toSize};
    // A failed row does not end the loop, so the message names the kinds, sizes and sort order to
    // tell the rows apart.
    EXPECT_EQ(widensExactly(from, to, c.sortOrder), c.exact)
        << fieldLetter(c.from) << c.fromSize << " -> " << fieldLetter(c.to) << c.toSize << " under " << c.sortOrder;
  }
}

}  // namespace
}  // namespace dorven::engine
