// Restructure and pack against a model: the values read before, converted by
// hand, must be what the rewritten table holds, for our reader and for pxlib;
// a refused conversion leaves every file byte for byte as it was.

#include "engine/Restructure.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "engine/FamilyCopy.h"
#include "engine/IndexCheck.h"
#include "engine/testing/RewriteTestTables.h"
#include "engine/testing/PxlibReader.h"
#include "platform/testing/FaultyStorage.h"
#include "testing/Samples.h"

namespace dorven::engine {
namespace {

using namespace rewritetest;
using platform::hostStorage;

// Maps each file name in the folder to the file's whole contents. Comparing two snapshots
// therefore shows a changed byte as well as a file added or removed, whatever order the directory
// lists them in. Binary mode stops newline translation from altering the bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Passes when the checker reports no problem. The check is non-fatal, so the calling test goes on
// to its remaining comparisons.
void expectFollowsFormat(const fs::path& db) {
  const std::vector<std::string> problems = checkTableFiles(hostStorage(), db);
  EXPECT_TRUE(problems.empty()) << db << ": " << ::testing::PrintToString(problems);
}

// pxlib sees the same number of records and the same alpha and numeric values.
void expectPxlibAgrees(const fs::path& db) {
  const testing::PxlibTable px = testing::readWithPxlib(db);
  const std::vector<Row> rows = readRows(hostStorage(), db);
  // Must stop here on a mismatch, since the loop indexes px.records by our row numbers. ASSERT_EQ
  // returns from this helper alone; the calling test carries on.
  ASSERT_EQ(px.records.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t f = 0; f < rows[r].size(); ++f) {
      const Value& v = rows[r][f];
      const auto& p = px.records[r][f];
      const char letter = px.fields[f].letter;
      // Nulls are settled first, because the branches below read a typed value out of the variant.
      // A field whose letter matches no branch, a blob for instance, has just its null state
      // compared.
      if (isNull(v)) {
        EXPECT_FALSE(p.has_value()) << "record " << r << " field " << f;
      } else if (const auto* i = std::get_if<std::int64_t>(&v); i && (letter == 'S' || letter == 'I' || letter == '+')) {
        // A value missing on the pxlib side becomes the text "null" and is reported as a mismatch,
        // instead of throwing on an empty optional.
        EXPECT_EQ(p.value_or("null"), std::to_string(*i)) << "record " << r << " field " << f;
      } else if (letter == 'A') {
        EXPECT_EQ(p.value_or("null"), std::get<std::string>(v)) << "record " << r << " field " << f;
      } else if (const auto* d = std::get_if<double>(&v); d && (letter == 'N' || letter == '$')) {
        char text[32];
        // Seventeen significant digits tell any two doubles apart, so equal texts mean equal
        // numbers. The longest such text has 24 characters, which fits the buffer.
        std::snprintf(text, sizeof text, "%.17g", *d);
        EXPECT_EQ(p.value_or("null"), text) << "record " << r << " field " << f;
      }
    }
}

// Each test gets its own folder with a freshly made keyed table. The rows and header are read
// before the test changes anything, so before_ and header_ serve as the model for the rewritten
// table.
class RestructureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeKeyedTable(hostStorage(), db_, 60);
    before_ = readRows(hostStorage(), db_);
    // The reader is a temporary that ends with this statement, and header_ is a copy. That matters
    // because a rewrite requires that the table is not open.
    header_ = TableReader(hostStorage(), db_).header();
  }
  TempFolder folder_;
  // Built from folder_, so it has to stay declared after it: members are initialised in
  // declaration order.
  fs::path db_ = folder_.path() / "CUST.DB";
  std::vector<Row> before_;
  TableHeader header_;
};

TEST_F(RestructureTest, PackFillsBlocksAndKeepsEveryValue) {
  ASSERT_GT(header_.usedBlocks, 0);
  EXPECT_TRUE(packTable(hostStorage(), db_).empty());
  const TableHeader after = TableReader(hostStorage(), db_).header();
  const auto perBlock = static_cast<std::uint32_t>(after.recordsPerBlock());
  // Division rounded up: 60 records at 25 to a block would need (60 + 24) / 25 = 3 blocks. Any
  // partly filled block besides the last would raise the count.
  EXPECT_EQ(after.usedBlocks, (before_.size() + perBlock - 1) / perBlock);
  // Together with firstFreeBlock being 0 below, this shows that no unused block remains in the
  // file.
  EXPECT_EQ(after.fileBlocks, after.usedBlocks);
  EXPECT_EQ(after.firstFreeBlock, 0);
  EXPECT_EQ(after.autoIncrement, header_.autoIncrement);
  // A pack keeps the family stamp, whereas a restructure that changes a field's kind is expected
  // to give the table a new one.
  EXPECT_EQ(after.familyStamp, header_.familyStamp);
  EXPECT_EQ(after.codePage, header_.codePage);
  EXPECT_EQ(readRows(hostStorage(), db_), before_);
  expectFollowsFormat(db_);
  expectPxlibAgrees(db_);
  const auto mbSize = fs::file_size(folder_.path() / "CUST.MB");
  EXPECT_EQ(mbSize % 4096, 0u);
}

TEST_F(RestructureTest, ChangingAShortToALongKeepsNameOrderAndValues) {
  std::vector<NewField> fields = currentFields(header_);
  // Replaces the definition alone. The source set by currentFields still points at old field 3,
  // which is what makes the values carry over; with no source the field would be blank.
  fields[3].definition = {"Qty", FieldKind::Long, 4};
  EXPECT_TRUE(restructureTable(hostStorage(), db_, fields).empty());
  const TableHeader after = TableReader(hostStorage(), db_).header();
  ASSERT_EQ(after.fields.size(), header_.fields.size());
  EXPECT_EQ(after.fields[3].kind, FieldKind::Long);
  EXPECT_EQ(after.fields[3].name, "Qty");
  EXPECT_EQ(after.primaryKeyFields, 1);
  EXPECT_EQ(after.autoIncrement, header_.autoIncrement);
  EXPECT_EQ(after.sortOrderName, header_.sortOrderName);
  EXPECT_NE(after.familyStamp, header_.familyStamp);
  // Short and Long values are both read as 64-bit integers, so the old rows can be compared
  // directly with no conversion in the model.
  EXPECT_EQ(readRows(hostStorage(), db_), before_);
  expectFollowsFormat(db_);
  expectPxlibAgrees(db_);
}

TEST_F(RestructureTest, AddAndDropColumns) {
  EXPECT_TRUE(addColumn(hostStorage(), db_, {"CTax", FieldKind::Money, 8}).empty());
  // The second call rewrites the result of the first, so this also covers a restructure of an
  // already restructured table.
  EXPECT_TRUE(addColumn(hostStorage(), db_, {"CTaxExempt", FieldKind::Alpha, 1}).empty());
  std::vector<Row> expected = before_;
  for (Row& row : expected) row.insert(row.end(), {Value{}, Value{}});
  EXPECT_EQ(readRows(hostStorage(), db_), expected);

  EXPECT_TRUE(dropColumn(hostStorage(), db_, "amount").empty());
  // New columns go at the end, so the dropped column is still at index 2 of the model rows. Its
  // name was passed in lower case to exercise the match without regard to case.
  for (Row& row : expected) row.erase(row.begin() + 2);
  EXPECT_EQ(readRows(hostStorage(), db_), expected);
  expectFollowsFormat(db_);
  expectPxlibAgrees(db_);
}

// One snapshot taken before all the cases is compared after the last, so a trace left by any of
// the refused calls shows up there.
TEST_F(RestructureTest, ColumnErrorsNameTheColumnAndChangeNothing) {
  const auto files = snapshot(folder_.path());
  struct Case {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { addColumn(hostStorage(), db_, {"name", FieldKind::Alpha, 5}); }, "has a field \"name\" already"},
      {[&] { dropColumn(hostStorage(), db_, "Missing"); }, "no field \"Missing\""},
      {[&] { dropColumn(hostStorage(), db_, "Id"); }, "key field \"Id\" cannot be dropped"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached when the call returns normally. An exception of another type is not caught below
      // and fails the test through the framework.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const RestructureError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(snapshot(folder_.path()), files);
}

// Conversions on a small unkeyed table with one value per case.
struct Kind {
  FieldKind kind;
  // Goes into the field definition as it is. Its meaning depends on the kind: for alpha it is the
  // text length, and for the Bcd cases below the number of decimals, so 12.25 fits a 2 and 12.125
  // does not.
  int sizeByte;
};

// An absent expected value and a null one differ: std::nullopt means the restructure must fail,
// while Value{} means it succeeds and the field stays null.
struct ConversionCase {
  const char* title;
  Kind from;
  Value stored;
  Kind to;
  std::optional<Value> expected;  // nothing: refused
};

const std::vector<ConversionCase> conversions() {
  // Several cases sit right at a limit. "-123" fills alpha 4 exactly and "-1234" needs five
  // characters. 40000 is above 32767, the largest signed 16-bit value. 12345678901234567 is odd
  // and above 2^53, where doubles are at least 2 apart, so no double holds it. A timestamp counts
  // milliseconds, 86400000 to a day, so 1000 more is one second past midnight and no longer a
  // plain date.
  return {
    {"whole number to long", {FieldKind::Number, 8}, 42.0, {FieldKind::Long, 4}, Value{std::int64_t{42}}},
    {"fraction to long", {FieldKind::Number, 8}, 3.5, {FieldKind::Long, 4}, std::nullopt},
    {"2^40 to long", {FieldKind::Number, 8}, 1099511627776.0, {FieldKind::Long, 4}, std::nullopt},
    {"2^40 to short", {FieldKind::Long, 4}, Value{std::int64_t{40000}}, {FieldKind::Short, 2}, std::nullopt},
    {"money to long", {FieldKind::Money, 8}, -7.0, {FieldKind::Long, 4}, Value{std::int64_t{-7}}},
    {"digits to long", {FieldKind::Alpha, 10}, Value{std::string("1234")}, {FieldKind::Long, 4}, Value{std::int64_t{1234}}},
    {"text to long", {FieldKind::Alpha, 10}, Value{std::string("12 abc")}, {FieldKind::Long, 4}, std::nullopt},
    {"decimal text to number", {FieldKind::Alpha, 20}, Value{std::string("-012.50")}, {FieldKind::Number, 8}, Value{-12.5}},
    {"too many digits to number", {FieldKind::Alpha, 20}, Value{std::string("12345678901234567")}, {FieldKind::Number, 8}, std::nullopt},
    {"long to number", {FieldKind::Long, 4}, Value{std::int64_t{-5}}, {FieldKind::Number, 8}, Value{-5.0}},
    {"long to text", {FieldKind::Long, 4}, Value{std::int64_t{-123}}, {FieldKind::Alpha, 4}, Value{std::string("-123")}},
    {"long to short text", {FieldKind::Long, 4}, Value{std::int64_t{-1234}}, {FieldKind::Alpha, 4}, std::nullopt},
    {"text to shorter text", {FieldKind::Alpha, 10}, Value{std::string("abcdef")}, {FieldKind::Alpha, 5}, std::nullopt},
    {"text to longer text", {FieldKind::Alpha, 5}, Value{std::string("abc")}, {FieldKind::Alpha, 30}, Value{std::string("abc")}},
    {"number to bcd", {FieldKind::Number, 8}, 12.25, {FieldKind::Bcd, 2}, Value{std::string("12.25")}},
    {"fraction to bcd without room", {FieldKind::Number, 8}, 12.125, {FieldKind::Bcd, 2}, std::nullopt},
    {"date to timestamp", {FieldKind::Date, 4}, Value{std::int64_t{738000}}, {FieldKind::Timestamp, 8}, Value{738000.0 * 86400000}},
    {"timestamp with time to date", {FieldKind::Timestamp, 8}, Value{738000.0 * 86400000 + 1000}, {FieldKind::Date, 4}, std::nullopt},
    {"logical to long", {FieldKind::Logical, 1}, Value{true}, {FieldKind::Long, 4}, std::nullopt},
    {"text to memo", {FieldKind::Alpha, 10}, Value{std::string("note")}, {FieldKind::Memo, 20}, Value{std::string("note")}},
    {"null to long", {FieldKind::Number, 8}, Value{}, {FieldKind::Long, 4}, Value{}},
  };
}

// Every case runs in a folder of its own, so a refused or failed conversion cannot affect the next
// one.
TEST(RestructureConversionTest, ValuesConvertExactlyOrTheTableStaysAsItWas) {
  for (const ConversionCase& c : conversions()) {
    SCOPED_TRACE(c.title);
    TempFolder folder;
    const fs::path db = folder.path() / "T.DB";
    TableDefinition definition;
    definition.fields = {{"Before", FieldKind::Short, 2}, {"F", c.from.kind, c.from.sizeByte}};
    createTable(hostStorage(), db, definition);
    {
      TableWriter writer(hostStorage(), db);
      // The null in record 1 converts under any pair of kinds, so a refusal has to come from
      // record 2. This also shows that record numbers in the error message start at 1.
      writer.append({std::int64_t{1}, Value{}});
      writer.append({std::int64_t{2}, c.stored});
      writer.close();
    }
    std::vector<NewField> fields = currentFields(TableReader(hostStorage(), db).header());
    fields[1].definition = {"F", c.to.kind, c.to.sizeByte};
    const auto files = snapshot(folder.path());
    if (c.expected) {
      restructureTable(hostStorage(), db, fields);
      const std::vector<Row> rows = readRows(hostStorage(), db);
      ASSERT_EQ(rows.size(), 2u);
      // Variant equality compares the held type as well as the value, so a double 42.0 would not
      // pass for the integer 42.
      EXPECT_EQ(rows[1][1], *c.expected);
      EXPECT_EQ(rows[0][1], Value{});
      expectFollowsFormat(db);
    } else {
      try {
        restructureTable(hostStorage(), db, fields);
        ADD_FAILURE() << "converted";
      } catch (const RestructureError& e) {
        EXPECT_NE(std::string(e.what()).find("record 2, field \"F\""), std::string::npos) << e.what();
      }
      EXPECT_EQ(snapshot(folder.path()), files);
    }
  }
}

TEST_F(RestructureTest, ConvertedKeysAreSortedAgain) {
  // Amount 1.25 * id as text sorts "1.25" < "10.0" < "11.25" ...: the key
  // changes order when the Id becomes that text.
  // Sorting again by bytes is the table's order under "ascii" only.
  TableHeader ascii = header_;
  // Only the copy written to disk gets the new sort order. header_ keeps the old one, which does
  // no harm here because it is used just for its field list.
  ascii.sortOrder = 0;
  ascii.sortOrderName = "ascii";
  ascii.original.clear();
  // The file handle is a temporary and is gone at the end of this statement, before the
  // restructure opens the table.
  hostStorage().openWrite(db_, platform::OpenMode::Existing)->writeAt(0, serialiseHeader(ascii));
  std::vector<NewField> fields = currentFields(header_);
  // As numbers 2 comes before 10, but as text "10" comes before "2", so records copied in their
  // old order would break the key order.
  fields[0].definition = {"Id", FieldKind::Alpha, 8};
  restructureTable(hostStorage(), db_, fields);
  const std::vector<Row> rows = readRows(hostStorage(), db_);
  ASSERT_EQ(rows.size(), before_.size());
  // Strictly less, so two equal keys in a row fail as well. std::string compares by unsigned
  // bytes, which is the order the table was relabelled with above.
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(std::get<std::string>(rows[i - 1][0]), std::get<std::string>(rows[i][0]));
  expectFollowsFormat(db_);
}

TEST_F(RestructureTest, ReadOnlyFilesAreRefusedBeforeAnythingIsWritten) {
  const fs::path mb = folder_.path() / "CUST.MB";
  // The blob file is made read-only while the .DB stays writable, so the refusal has to come from
  // looking at the other files of the table too.
  fs::permissions(mb, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  const auto files = snapshot(folder_.path());
  EXPECT_THROW(packTable(hostStorage(), db_), platform::IoError);
  EXPECT_THROW(addColumn(hostStorage(), db_, {"X", FieldKind::Short, 2}), platform::IoError);
  EXPECT_EQ(snapshot(folder_.path()), files);
  // Windows does not delete a read-only file, so write permission is restored for the clean-up.
  fs::permissions(mb, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(RestructureTest, CopyingAFamilyRenamesTheTableInside) {
  packTable(hostStorage(), db_);
  {
    // A .VAL names its table by path in its footer (after a count of 0 fields).
    std::vector<char> val(0x35 + 6 + 79, 0);
    val[0x09] = 0x35;
    const std::string path = "C:\\DATA\\CUST.DB";
    // The footer starts at 0x35 and the path 6 bytes later, at 0x3B. The path takes 15 of the
    // remaining 79 bytes; the rest stay zero and so end the string.
    std::copy(path.begin(), path.end(), val.begin() + 0x35 + 6);
    std::ofstream(folder_.path() / "CUST.VAL", std::ios::binary).write(val.data(), static_cast<std::streamsize>(val.size()));
  }
  const fs::path copy = folder_.path() / "ARCHIVE.DB";
  copyFamily(hostStorage(), db_, copy);
  EXPECT_TRUE(fs::exists(folder_.path() / "ARCHIVE.MB"));
  EXPECT_TRUE(fs::exists(folder_.path() / "ARCHIVE.PX"));
  // The folder part of the stored path is kept and just the file name in it changes.
  EXPECT_NE(snapshot(folder_.path()).at("ARCHIVE.VAL").find("C:\\DATA\\ARCHIVE.DB"), std::string::npos);
  EXPECT_EQ(TableReader(hostStorage(), copy).header().tableName, "ARCHIVE.DB");
  EXPECT_EQ(readRows(hostStorage(), copy), before_);
  expectFollowsFormat(copy);
  // Searches the raw bytes of each copied file, so an old name left in any header or footer is
  // found, not just the one the reader reports.
  for (const auto& [name, content] : snapshot(folder_.path()))
    if (name.starts_with("ARCHIVE.")) {
      EXPECT_EQ(content.find("CUST"), std::string::npos) << name << " still names CUST";
    }
  EXPECT_THROW(copyFamily(hostStorage(), db_, copy), NotWritableError);
  EXPECT_THROW(copyFamily(hostStorage(), folder_.path() / "NONE.DB", folder_.path() / "OTHER.DB"), NotFoundError);
}

// Fails the first storage operation, then the second and so on, until the copy gets through. If it
// took 12 operations, steps 1 to 12 would throw and step 13 would succeed.
TEST_F(RestructureTest, AFailedCopyLeavesNoTargetFile) {
  for (int step = 1;; ++step) {
    SCOPED_TRACE("failure at step " + std::to_string(step));
    platform::FaultyStorage faulty(hostStorage());
    faulty.failAt(step);
    try {
      copyFamily(faulty, db_, folder_.path() / "ARCHIVE.DB");
    } catch (const platform::IoError&) {
      // Looks through the host storage, so the check itself cannot hit the injected fault. A
      // leftover target would also make the next attempt fail with NotWritableError, which is not
      // caught here.
      EXPECT_TRUE(familyFiles(hostStorage(), folder_.path(), "ARCHIVE").empty());
      continue;
    }
    EXPECT_EQ(readRows(hostStorage(), folder_.path() / "ARCHIVE.DB"), before_);
    // Fewer operations than the failing step means the fault was not reached. Without this check,
    // a copy that swallowed the error and reported success could end the loop.
    EXPECT_LT(faulty.operations(), step);
    break;
  }
}

// The real tables other software wrote: a pack and an added column keep every
// value, follow the format and read the same in pxlib.
TEST(RestructureSampleTest, PackAndAddColumnKeepEverySampleValue) {
  DORVEN_REQUIRE_SAMPLES();
  int rewritten = 0;
  for (const auto& entry : fs::directory_iterator(testsupport::samplesDir())) {
    const std::string name = entry.path().filename().string();
    if (!hasExtension(name, ".db")) continue;
    SCOPED_TRACE(name);
    TempFolder folder;
    const std::string base = entry.path().stem().string();
    // Works on copies of all the files belonging to the table, so the samples themselves stay
    // unchanged.
    for (const std::string& member : familyFiles(hostStorage(), testsupport::samplesDir(), base))
      fs::copy_file(testsupport::samplesDir() / member, folder.path() / member);
    // A copied file may inherit read-only permissions from its source, and a rewrite refuses a
    // table with a read-only file.
    for (const auto& member : fs::directory_iterator(folder.path()))
      fs::permissions(member.path(), fs::perms::owner_write, fs::perm_options::add);
    const fs::path db = folder.path() / name;
    const std::vector<Row> before = readRows(hostStorage(), db);
    try {
      packTable(hostStorage(), db);
    } catch (const NotWritableError& e) {
      continue;  // level 3 and protected tables are read only
    }
    EXPECT_EQ(readRows(hostStorage(), db), before);
    expectFollowsFormat(db);
    expectPxlibAgrees(db);

    // Runs on the packed table, while the expected rows still come from the first read, so a value
    // lost in either rewrite is noticed.
    addColumn(hostStorage(), db, {"Added", FieldKind::Short, 2});
    std::vector<Row> expected = before;
    for (Row& row : expected) row.push_back(Value{});
    EXPECT_EQ(readRows(hostStorage(), db), expected);
    expectFollowsFormat(db);
    expectPxlibAgrees(db);
    ++rewritten;
  }
  // Tables that refuse the pack are skipped above. This minimum keeps the test from passing when
  // nearly all of them were.
  EXPECT_GE(rewritten, 3);
}

}  // namespace
}  // namespace dorven::engine
