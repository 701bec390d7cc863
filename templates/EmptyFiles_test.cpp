// The template tables the build wrote into EMPTYFILES/: what the conversion
// relies on of each, checked on the files themselves.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/IndexCheck.h"
#include "engine/TableCreation.h"
#include "engine/TableReader.h"
#include "engine/TableWriter.h"
#include "engine/testing/PxlibReader.h"
#include "platform/Storage.h"
#include "templates/Schema.h"

namespace dorven::templates {
namespace {

namespace fs = std::filesystem;
using engine::FieldKind;

// The build must define this macro as the path of the generated folder.
const fs::path kEmptyFiles = DORVEN_EMPTYFILES_DIR;

// The folder check and the loops over all templates run from this list. Spelling counts, including
// case: "Appwait" must be "Appwait.DB" on disk. A table in kKeyed must be listed here too, or its
// key is not checked.
const std::vector<std::string> kTemplates = {
    "APPITEMS", "APPROOMS", "APPCHGST", "APPRES",  "ARCRES01", "ARCRES02", "ARCRES03",
    "ARCRES04", "APPCHG",   "APPACC",   "Appwait", "Appclose", "Appinve",  "Applett",
    "Apppword", "Appnok",   "Appfrom",  "Appfwd",  "Appbank"};

// The tables keyed on their auto-increment first field, with that field's name.
const std::vector<std::pair<std::string, std::string>> kKeyed = {
    {"APPCHGST", "ChgNo"}, {"APPRES", "Keyno"},   {"ARCRES01", "Keyno"},
    {"ARCRES02", "Keyno"}, {"ARCRES03", "Keyno"}, {"ARCRES04", "Keyno"}};

engine::TableReader openTemplate(const std::string& name) {
  return engine::TableReader(platform::hostStorage(), kEmptyFiles / (name + ".DB"));
}

// Positions count from 1, so position 1 is fields[0]. Position 0 wraps to a huge index, and at()
// throws for it as for one past the end. The result refers into the reader's header, so the reader
// must outlive its use.
const engine::FieldDescriptor& fieldAt(const engine::TableReader& t, int position) {
  return t.header().fields.at(static_cast<std::size_t>(position - 1));
}

// AutoIncrement does not count here, although such fields hold integers as well.
bool isInteger(FieldKind k) { return k == FieldKind::Short || k == FieldKind::Long; }

// The expected set is 19 tables, 6 key files and 7 memo files, 32 names in all. Comparing whole
// sets catches a leftover file as well as a missing one.
TEST(EmptyFiles, HoldsEveryTemplateAndNothingElse) {
  std::set<std::string> expected;
  for (const std::string& t : kTemplates) expected.insert(t + ".DB");
  for (const auto& [t, key] : kKeyed) expected.insert(t + ".PX");
  for (const char* withMemo : {"APPROOMS", "APPRES", "ARCRES01", "ARCRES02", "ARCRES03", "ARCRES04", "Applett"})
    expected.insert(std::string(withMemo) + ".MB");
  std::set<std::string> present;
  for (const auto& entry : fs::directory_iterator(kEmptyFiles)) present.insert(entry.path().filename().string());
  EXPECT_EQ(present, expected);
  EXPECT_FALSE(fs::exists(kEmptyFiles / "DORVENP.INI"));
}

TEST(EmptyFiles, EveryTemplateIsEmptyInCodePage1252AndKeyedOnlyOnItsAutoIncrementKey) {
  for (const std::string& name : kTemplates) {
    SCOPED_TRACE(name);
    const engine::TableReader t = openTemplate(name);
    EXPECT_EQ(t.header().numRecords, 0u);
    EXPECT_EQ(t.header().codePage, 1252);
    // A template not found in kKeyed must have no key at all, even if it has an auto-increment
    // field: APPITEMS has one at position 3 and APPCHG at position 1, and both are unkeyed.
    auto keyed = std::find_if(kKeyed.begin(), kKeyed.end(), [&](const auto& k) { return k.first == name; });
    if (keyed == kKeyed.end()) {
      EXPECT_FALSE(t.header().keyed());
      EXPECT_EQ(t.header().primaryKeyFields, 0);
      continue;
    }
    EXPECT_TRUE(t.header().keyed());
    EXPECT_EQ(t.header().primaryKeyFields, 1);
    EXPECT_EQ(fieldAt(t, 1).name, keyed->second);
    EXPECT_EQ(fieldAt(t, 1).kind, FieldKind::AutoIncrement);
  }
}

// The kind must match exactly, but a text width is a lower bound, so widening a field keeps the
// test passing while narrowing it below the listed width fails.
TEST(EmptyFiles, FieldsReceiveWhatTheStepsWrite) {
  struct Expect {
    const char* table;
    int position;
    const char* name;  // nullptr: any name
    FieldKind kind;
    int minWidth;      // text fields only
  };
  // The 15 for APPCHGST field 2 is the 9 characters of "Charge RM" plus 6 digits. The 0 given for
  // fields that are not text is never compared.
  const Expect expects[] = {
      {"APPITEMS", 1, "ItemType", FieldKind::Short, 0},
      {"APPITEMS", 2, "Item", FieldKind::Alpha, 51},
      {"APPITEMS", 3, "Keyno", FieldKind::AutoIncrement, 0},
      {"APPCHGST", 2, nullptr, FieldKind::Alpha, 15},  // "Charge RM" and a number of up to 6 digits
      {"APPCHGST", 3, "ChgAmtOld", FieldKind::Money, 0},
      {"APPCHGST", 6, nullptr, FieldKind::Alpha, 1},
      {"APPCHGST", 7, nullptr, FieldKind::Alpha, 22},
      {"APPCHGST", 8, nullptr, FieldKind::Alpha, 4},
      {"APPCHGST", 9, nullptr, FieldKind::Logical, 0},
      {"APPCHGST", 10, nullptr, FieldKind::Alpha, 1},
      {"APPRES", 25, "OldKeyno", FieldKind::Long, 0},
      {"APPRES", 6, nullptr, FieldKind::Logical, 0},
      {"APPRES", 23, nullptr, FieldKind::Logical, 0},
      {"APPCHG", 1, nullptr, FieldKind::AutoIncrement, 0},
      {"APPCHG", 2, nullptr, FieldKind::Long, 0},
      {"APPCHG", 6, nullptr, FieldKind::Alpha, 10},
      {"APPCHG", 9, nullptr, FieldKind::Alpha, 1},
      {"APPCHG", 12, nullptr, FieldKind::Date, 0},
      {"APPCHG", 14, "chgappliesfrom", FieldKind::Date, 0},
      {"APPCHG", 16, nullptr, FieldKind::Logical, 0},
      {"APPCHG", 17, nullptr, FieldKind::Alpha, 4},
      {"APPACC", 1, nullptr, FieldKind::AutoIncrement, 0},
      {"APPACC", 2, nullptr, FieldKind::Long, 0},
      {"APPACC", 4, nullptr, FieldKind::Alpha, 20},
      {"APPACC", 6, nullptr, FieldKind::Alpha, 1},
      {"APPACC", 7, nullptr, FieldKind::Alpha, 20},
      {"APPACC", 9, nullptr, FieldKind::Alpha, 1},
      {"APPACC", 10, nullptr, FieldKind::Money, 0},
      {"APPACC", 11, nullptr, FieldKind::Date, 0},
      {"APPACC", 18, nullptr, FieldKind::Logical, 0},
      {"APPACC", 20, nullptr, FieldKind::Logical, 0},
      {"Appnok", 1, "ResKey", FieldKind::Long, 0},
      {"Appfrom", 1, "ResKey", FieldKind::Long, 0},
      {"Appfwd", 1, "ResKey", FieldKind::Long, 0},
      {"Appbank", 1, "ResKey", FieldKind::Long, 0},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(std::string(e.table) + " field " + std::to_string(e.position));
    const engine::TableReader t = openTemplate(e.table);
    const engine::FieldDescriptor& f = fieldAt(t, e.position);
    // Comparing a std::string with a null pointer is undefined, so rows without a name must skip
    // the check.
    if (e.name) {
      EXPECT_EQ(f.name, e.name);
    }
    EXPECT_EQ(f.kind, e.kind);
    if (e.kind == FieldKind::Alpha) {
      EXPECT_GE(f.sizeByte, e.minWidth);
    }
  }
  // Item codes land in integer fields.
  const std::pair<const char*, std::vector<int>> codes[] = {
      {"APPROOMS", {9, 10, 11}}, {"APPRES", {3, 7, 8, 9, 10, 11}}, {"APPCHG", {7}}, {"APPACC", {12}}};
  // The reader here is a temporary. It lives until the whole expression is evaluated, long enough
  // to read the kind through the reference that fieldAt returns.
  for (const auto& [table, positions] : codes)
    for (int p : positions) EXPECT_TRUE(isInteger(fieldAt(openTemplate(table), p).kind)) << table << " " << p;
}

// Compares the generated files with the version 2 layouts in the built-in schema. Source and
// target may be different tables: APPCHG field 3 is measured against unit_id of APPRES.
TEST(EmptyFiles, TextFieldsAreAtLeastAsWideAsTheVersion2FieldsTheyReceive) {
  struct Carry {
    const char* table;
    int position;
    const char* from;        // version 2 table
    const char* fromField;
  };
  const Carry carries[] = {
      {"APPROOMS", 1, "APPROOMS", "UNIT_ID"},  {"APPROOMS", 2, "APPROOMS", "FLAT_NO"},
      {"APPROOMS", 3, "APPROOMS", "ROOM_NO"},  {"APPROOMS", 4, "APPROOMS", "TEL_NO"},
      {"APPROOMS", 6, "APPROOMS", "FLOORNO"},  {"APPROOMS", 7, "APPROOMS", "UNIT_REPORTNOTES"},
      {"APPROOMS", 8, "APPROOMS", "DoorKeyNo"}, {"APPRES", 2, "APPRES", "UNIT_ID"},
      {"APPRES", 4, "APPRES", "Christ"},       {"APPRES", 5, "APPRES", "Surname"},
      {"APPRES", 15, "APPRES", "SpareRes1"},   {"APPRES", 16, "APPRES", "SpareRes2"},
      {"APPRES", 17, "APPRES", "ResReportNotes"}, {"APPRES", 18, "APPRES", "PayrollNo"},
      {"APPCHG", 3, "APPRES", "unit_id"},      {"APPACC", 3, "APPRES", "Surname"},
      {"APPACC", 5, "APPRES", "UNIT_ID"},      {"Appbank", 2, "Appbank", "BankName"},
      {"Appbank", 3, "Appbank", "Sort"},       {"Appbank", 4, "Appbank", "AccNo"},
      {"Appbank", 5, "Appbank", "Branchname"},
  };
  const Schema& schema = builtInSchema();
  for (const Carry& c : carries) {
    SCOPED_TRACE(std::string(c.table) + " field " + std::to_string(c.position));
    const engine::TableReader t = openTemplate(c.table);
    const engine::FieldDescriptor& f = fieldAt(t, c.position);
    const TableLayout& source = schema.table(2, c.from);
    // The cast turns a negative index into a huge one, which at() rejects with an exception
    // instead of reading outside the list.
    const engine::FieldDefinition& s = source.fields.at(static_cast<std::size_t>(source.fieldIndex(c.fromField)));
    // The width comparison below only makes sense for a text field, so a wrong kind ends the test
    // here, leaving the remaining rows unchecked.
    ASSERT_EQ(f.kind, FieldKind::Alpha);
    EXPECT_GE(f.sizeByte, s.sizeByte);
  }
  for (const char* table : {"Appnok", "Appfrom", "Appfwd"})
    for (int line = 1; line <= 4; ++line) {
      // Field 1 of these tables is ResKey, so Line1 is at position 2 and Line4 at position 5,
      // hence the line + 1 below.
      const TableLayout& source = schema.table(2, table);
      const auto& s = source.fields.at(static_cast<std::size_t>(source.fieldIndex("Line" + std::to_string(line))));
      EXPECT_GE(fieldAt(openTemplate(table), line + 1).sizeByte, s.sizeByte) << table << " Line" << line;
    }
  // Notes are memos, which hold text of any length.
  EXPECT_EQ(fieldAt(openTemplate("APPROOMS"), 5).kind, FieldKind::Memo);
  EXPECT_EQ(fieldAt(openTemplate("APPRES"), 14).kind, FieldKind::Memo);
}

// Unlike the lower bounds above, names, kinds and sizes must be equal here, and in the same order.
// Even a wider field or a name in other case fails.
TEST(EmptyFiles, WholeCopyTablesHaveTheVersion2LayoutFieldForField) {
  const Schema& schema = builtInSchema();
  for (const char* name : {"Appwait", "Appclose", "Appinve", "Applett", "Apppword"}) {
    SCOPED_TRACE(name);
    const engine::TableReader t = openTemplate(name);
    const TableLayout& v2 = schema.table(2, name);
    // The loop uses one index for both lists, so the test must stop here if their lengths differ.
    ASSERT_EQ(t.header().fields.size(), v2.fields.size());
    for (std::size_t i = 0; i < v2.fields.size(); ++i) {
      EXPECT_EQ(t.header().fields[i].name, v2.fields[i].name);
      EXPECT_EQ(t.header().fields[i].kind, v2.fields[i].kind);
      EXPECT_EQ(t.header().fields[i].sizeByte, v2.fields[i].sizeByte);
    }
  }
}

// Gives each test a writable copy of the folder. Appending to the built files themselves would
// break the tests that expect every template to have no records.
class EmptyFilesCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart. Tests within one process
    // use the same path one after another.
    folder_ = fs::temp_directory_path() / ("dorven-emptyfiles-" + std::to_string(::getpid()));
    // An interrupted run may have left a folder under a reused process id, and fs::copy fails by
    // default on files that already exist.
    fs::remove_all(folder_);
    fs::copy(kEmptyFiles, folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// Covers keyed tables such as APPRES and unkeyed ones such as APPCHG, since the numbering must
// work without a primary key too.
TEST_F(EmptyFilesCopy, AutoIncrementFieldsNumberTheFirstRecordOne) {
  for (const char* name : {"APPITEMS", "APPCHGST", "APPRES", "ARCRES03", "APPCHG", "APPACC"}) {
    SCOPED_TRACE(name);
    const fs::path file = folder_ / (std::string(name) + ".DB");
    {
      // The inner block ends the writer's life before the check and the reader open the same file.
      engine::TableWriter writer(platform::hostStorage(), file);
      // The empty record gives no value for any field, so the number read back later comes from
      // the writer.
      writer.append({});
      writer.append({});
      writer.close();
    }
    // Comparing with an empty list, instead of asking whether the result is empty, makes a failure
    // print the returned texts.
    EXPECT_EQ(engine::checkTableFiles(platform::hostStorage(), file), std::vector<std::string>{});
    const engine::TableReader t(platform::hostStorage(), file);
    // Only APPITEMS among these has its auto-increment field elsewhere than first. The std::string
    // is needed because name is a const char*, and comparing two of those would compare addresses,
    // not letters.
    const int autoField = t.fieldIndex(name == std::string("APPITEMS") ? "Keyno" : fieldAt(t, 1).name).value();
    std::vector<std::int64_t> numbers;
    auto cursor = t.records();
    while (cursor.next()) numbers.push_back(std::get<std::int64_t>(t.value(cursor.record(), autoField)));
    // The second record shows that the counter moves on as well as that it starts at 1.
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2}));
  }
}

// Reads each file with pxlib as well as with the project's own reader, so a mistake that the
// writer and that reader share can still show up.
TEST(EmptyFiles, EveryTemplateFollowsTheFormatAndPxlibReadsIt) {
  for (const std::string& name : kTemplates) {
    SCOPED_TRACE(name);
    EXPECT_EQ(engine::checkTableFiles(platform::hostStorage(), kEmptyFiles / (name + ".DB")), std::vector<std::string>{});
    const engine::TableReader ours = openTemplate(name);
    const engine::testing::PxlibTable theirs = engine::testing::readWithPxlib(kEmptyFiles / (name + ".DB"));
    EXPECT_EQ(theirs.numRecords, 0);
    EXPECT_EQ(theirs.codePage, 1252);
    // Only agreement between the two readers is checked here; the expected counts, 1 or 0, are set
    // by the earlier test on keys.
    EXPECT_EQ(theirs.primaryKeyFields, ours.header().primaryKeyFields);
    // Stops before the loop, which indexes our fields by the length of the other list.
    ASSERT_EQ(theirs.fields.size(), ours.header().fields.size());
    for (std::size_t i = 0; i < theirs.fields.size(); ++i) EXPECT_EQ(theirs.fields[i].name, ours.header().fields[i].name);
  }
}

}  // namespace
}  // namespace dorven::templates
