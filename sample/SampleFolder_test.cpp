/*
 * Writes real sample folders below the temporary directory and reads them back with the engine's
 * reader, its file check and pxlib. Seeds are fixed, so a run repeats exactly, yet most checks on
 * drawn data are loose lower bounds that survive a change in the order of draws. The helpers load
 * whole tables into maps by field name; the fixture supplies a fresh root and keeps the summary of
 * the latest write.
 */
#include "sample/SampleFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/IndexCheck.h"
#include "engine/TableReader.h"
#include "engine/testing/PxlibReader.h"
#include "platform/Storage.h"
#include "sample/SampleDates.h"
#include "templates/Schema.h"

namespace dorven::sample {
namespace {

namespace fs = std::filesystem;
using engine::FieldKind;
using engine::Value;

// Every record of a table as field name -> value, names as the table has them.
using Row = std::map<std::string, Value>;

// Loads the whole table into memory in the order the cursor delivers it. Strings are compared
// below as the bytes readRows returns, in the table's own code page.
std::vector<Row> readRows(const fs::path& file) {
  const engine::TableReader table(platform::hostStorage(), file);
  std::vector<Row> rows;
  auto cursor = table.records();
  while (cursor.next()) {
    Row row;
    for (std::size_t i = 0; i < table.header().fields.size(); ++i)
      row[table.header().fields[i].name] = table.value(cursor.record(), static_cast<int>(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Null reads as an empty string. A field name the table lacks makes at() throw, so a misspelt name
// fails the test instead of passing as null.
std::string text(const Row& row, const std::string& field) {
  const auto* s = std::get_if<std::string>(&row.at(field));
  return s ? *s : std::string();
}
// Throws on null, unlike text() and amount(), so a field that may be null needs isNullAt first.
std::int64_t integer(const Row& row, const std::string& field) { return std::get<std::int64_t>(row.at(field)); }
// Null reads as 0.0; use isNullAt where null and an entered zero must be told apart.
double amount(const Row& row, const std::string& field) {
  const auto* d = std::get_if<double>(&row.at(field));
  return d ? *d : 0.0;
}
bool isNullAt(const Row& row, const std::string& field) { return engine::isNull(row.at(field)); }

template <class Predicate>
std::size_t countIf(const std::vector<Row>& rows, Predicate p) {
  return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), p));
}

// Takes the files' raw bytes by name, so two folders can be compared whole. It does not descend
// into subfolders.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Every table of the folder follows the format (header rules, .PX), and a
// second reader finds the same number of records.
void expectWellFormedTables(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".DB") continue;
    SCOPED_TRACE(entry.path().filename().string());
    // Compared with an empty list rather than tested for emptiness, so that a failure prints the
    // findings.
    EXPECT_EQ(engine::checkTableFiles(platform::hostStorage(), entry.path()), std::vector<std::string>{});
    const engine::TableReader ours(platform::hostStorage(), entry.path());
    const auto theirs = engine::testing::readWithPxlib(entry.path());
    EXPECT_EQ(static_cast<std::uint32_t>(theirs.numRecords), ours.header().numRecords);
    EXPECT_EQ(theirs.codePage, ours.header().codePage);
  }
}

class SampleFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("dorven-sample-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left; writeSampleFolder would
    // refuse a folder that holds anything.
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Each call needs a new name within a test, because a folder already written is refused. The
  // root need not exist, since writeSampleFolder creates parents.
  fs::path write(const std::string& name, int residents, std::uint64_t seed) {
    const fs::path folder = root_ / name;
    summary_ = writeSampleFolder(folder, {residents, seed});
    return folder;
  }

  fs::path root_;
  // Overwritten by every write(), so it describes only the latest folder.
  SampleSummary summary_{};
};

TEST_F(SampleFolderTest, SameSeedGivesTheSameBytesAndAnotherSeedOtherData) {
  const auto first = filesOf(write("first", 150, 7));
  // A second later, so that anything stamped with the time of writing would differ.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const auto second = filesOf(write("second", 150, 7));
  // Seeds 7 and 13 both give the keyed form with an archive (7 / 2 % 3 and 13 / 2 % 3 are 0), so
  // the files differ because of their data and not their format.
  const auto other = filesOf(write("other", 150, 13));
  EXPECT_EQ(first.size(), second.size());
  // Equal counts plus every name of the first found in the second mean that both folders hold the
  // same set of files.
  for (const auto& [name, bytes] : first) {
    ASSERT_TRUE(second.count(name)) << name;
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing two binary files.
    EXPECT_TRUE(bytes == second.at(name)) << name << " differs between two runs with the same seed";
  }
  ASSERT_TRUE(other.count("APPRES.DB"));
  EXPECT_NE(first.at("APPRES.DB"), other.at("APPRES.DB"));
}

TEST_F(SampleFolderTest, WritesEveryVersion2TableInItsOldLayout) {
  // Seed 0 gives the keyed form in code page 1252 without an archive, which the checks below rely
  // on.
  const fs::path folder = write("data", 60, 0);
  const templates::Schema& schema = templates::builtInSchema();
  for (const templates::TableLayout& layout : schema.tables(2)) {
    SCOPED_TRACE(layout.name);
    const engine::TableReader table(platform::hostStorage(), folder / (layout.name + ".DB"));
    EXPECT_GT(table.header().numRecords, 0u);
    EXPECT_EQ(table.header().codePage, 1252);
    // Must stop the test on a mismatch, as the loop indexes both lists with one counter.
    ASSERT_EQ(table.header().fields.size(), layout.fields.size());
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      EXPECT_EQ(table.header().fields[i].name, layout.fields[i].name);
      EXPECT_EQ(table.header().fields[i].kind, layout.fields[i].kind);
      EXPECT_EQ(table.header().fields[i].sizeByte, layout.fields[i].sizeByte);
    }
    EXPECT_EQ(table.header().primaryKeyFields, layout.keyFields);
  }
  expectWellFormedTables(folder);
  // As old data has them: no CTaxExempt, a 16-bit ledger key, no CTax or Misc.
  const engine::TableReader residents(platform::hostStorage(), folder / "APPRES.DB");
  EXPECT_FALSE(residents.fieldIndex("CTaxExempt"));
  const engine::TableReader ledger(platform::hostStorage(), folder / "APPACC.DB");
  // 60 residents put the largest key at 67, far below the limit at which ledgerLayout widens the
  // field.
  EXPECT_EQ(ledger.header().fields[static_cast<std::size_t>(*ledger.fieldIndex("Reskeyno"))].kind, FieldKind::Short);
  EXPECT_FALSE(ledger.fieldIndex("CTax"));
  EXPECT_FALSE(ledger.fieldIndex("Misc"));
  EXPECT_TRUE(fs::exists(folder / "APPRES.PX"));
  EXPECT_TRUE(fs::exists(folder / "APPROOMS.PX"));
  EXPECT_TRUE(fs::exists(folder / "APPACC.PX"));
  EXPECT_FALSE(fs::exists(folder / "ARCRES01.DB"));
  std::ifstream ini(folder / "DORVENP.INI");
  EXPECT_TRUE(ini.good());
}

TEST_F(SampleFolderTest, HoldsTheVarietyRealDataHas) {
  // The limits below sit well under the expected counts: about 60 percent of 400 residents, or
  // 240, have departed, and the test asks for more than 100.
  const fs::path folder = write("data", 400, 0);
  const std::int64_t asOf = asOfDay();

  const auto residents = readRows(folder / "APPRES.DB");
  ASSERT_EQ(residents.size(), 400u);
  std::set<std::int64_t> keys, departed;
  for (const Row& r : residents) {
    keys.insert(integer(r, "KeyNo"));
    // The day itself counts as departed, because drawResident caps past departures at exactly
    // asOf.
    if (!isNullAt(r, "DateOut") && integer(r, "DateOut") <= asOf) departed.insert(integer(r, "KeyNo"));
  }
  EXPECT_GT(departed.size(), 100u);
  EXPECT_GT(countIf(residents, [](const Row& r) { return isNullAt(r, "DateOut"); }), 20u);
  EXPECT_GT(countIf(residents, [&](const Row& r) { return !isNullAt(r, "DateOut") && integer(r, "DateOut") > asOf; }), 20u);
  EXPECT_GT(countIf(residents, [](const Row& r) { return r.at("PerNightTF") == Value{true}; }), 10u);
  EXPECT_GT(countIf(residents, [](const Row& r) { return isNullAt(r, "PerNightTF"); }), 0u);
  // The limit of 0.01 leaves out the entries of 0.009, so only real deposits count here.
  EXPECT_GT(countIf(residents, [](const Row& r) { return amount(r, "DepositRoom") >= 0.01; }), 50u);
  // With 0.001 as the limit, entries of 0.009 do count for the key deposit.
  EXPECT_GT(countIf(residents, [](const Row& r) { return amount(r, "DepositKey") >= 0.001; }), 20u);
  EXPECT_GT(countIf(residents, [](const Row& r) { return text(r, "Title").ends_with("."); }), 10u);
  EXPECT_GT(countIf(residents, [](const Row& r) { return isNullAt(r, "Title"); }), 0u);
  // Blanks before and after a surname must survive writing and reading; trimming anywhere on the
  // way would fail this check and the next.
  EXPECT_GT(countIf(residents, [](const Row& r) { return text(r, "Surname").starts_with(" "); }), 0u);
  EXPECT_GT(countIf(residents, [](const Row& r) { return text(r, "Surname").ends_with(" "); }), 0u);
  const auto upper = [](const std::string& s) {
    // Taken as unsigned char because std::islower is undefined for negative values, which accented
    // bytes would be where char is signed.
    return !s.empty() && std::none_of(s.begin(), s.end(), [](unsigned char c) { return std::islower(c); });
  };
  EXPECT_GT(countIf(residents, [&](const Row& r) { return text(r, "Surname").size() > 3 && upper(text(r, "Surname")); }), 0u);
  // 0xE9 is e acute in code page 1252.
  EXPECT_GT(countIf(residents, [](const Row& r) { return text(r, "Christ").find('\xE9') != std::string::npos; }), 0u);
  EXPECT_GT(countIf(residents, [](const Row& r) { return !text(r, "ResNotes").empty(); }), 0u);

  const auto rooms = readRows(folder / "APPROOMS.DB");
  // Half of 400, and no extra room without an id, since this folder is keyed.
  EXPECT_EQ(rooms.size(), 200u);

  const auto ledger = readRows(folder / "APPACC.DB");
  // About 20 rows per resident make 8000; the two limits allow 6800 to 9200.
  EXPECT_GT(ledger.size(), 400u * 17);
  EXPECT_LT(ledger.size(), 400u * 23);
  const std::int64_t day1900 = dayOf(1900, 1, 1);
  EXPECT_GT(countIf(ledger, [](const Row& r) { return isNullAt(r, "Date"); }), 10u);
  EXPECT_GT(countIf(ledger, [&](const Row& r) { return !isNullAt(r, "Date") && integer(r, "Date") < day1900; }), 5u);
  EXPECT_GT(countIf(ledger, [](const Row& r) { return r.at("RentTF") == Value{true} && amount(r, "Amount") > 0; }), 1000u);
  EXPECT_GT(countIf(ledger, [](const Row& r) { return amount(r, "Amount") < 0; }), 1000u);
  EXPECT_GT(countIf(ledger, [](const Row& r) { return text(r, "Narrative").starts_with("Refund"); }), 50u);
  EXPECT_GT(countIf(ledger, [](const Row& r) { return text(r, "Narrative").size() > 20; }), 100u);
  EXPECT_GT(countIf(ledger, [](const Row& r) { return isNullAt(r, "Narrative"); }), 0u);
  EXPECT_GT(countIf(ledger, [](const Row& r) { return isNullAt(r, "Amount") || amount(r, "Amount") == 0.0; }), 0u);
  // Without an archive all keys from 1 to 400 are in the residents table, so a key not found there
  // belongs to nobody.
  EXPECT_GT(countIf(ledger, [&](const Row& r) { return !keys.count(integer(r, "Reskeyno")); }), 0u);
  std::int64_t previous = 0;
  for (const Row& r : ledger) {
    // Starting from 0, this demands positive keys that rise strictly, which also rules out
    // duplicates.
    EXPECT_GT(integer(r, "ACCKey"), previous);
    previous = integer(r, "ACCKey");
  }

  // Side records: some of departed residents, forwarding addresses only of
  // departed residents or of nobody at all.
  const auto nextOfKin = readRows(folder / "Appnok.DB");
  // The side tables hold ResKey as a floating-point number, so it is cast back before the lookup.
  EXPECT_GT(countIf(nextOfKin, [&](const Row& r) { return departed.count(static_cast<std::int64_t>(amount(r, "ResKey"))); }), 10u);
  const auto forwarding = readRows(folder / "Appfwd.DB");
  EXPECT_GT(forwarding.size(), 50u);
  for (const Row& r : forwarding) {
    const auto key = static_cast<std::int64_t>(amount(r, "ResKey"));
    // Residents who are still here or leave later must not appear: their key is in `keys` but not
    // in `departed`.
    EXPECT_TRUE(departed.count(key) || !keys.count(key)) << key;
  }
  EXPECT_GT(readRows(folder / "Appbank.DB").size(), 50u);
  EXPECT_GT(readRows(folder / "Appfrom.DB").size(), 50u);
}

TEST_F(SampleFolderTest, TheSeedChoosesTheFolderForm) {
  struct Case {
    std::uint64_t seed;
    TableForm form;
    bool archive;
  };
  // The six seeds cover each form with and without an archive. Seed 11 stands in for 5, showing
  // that the pattern repeats.
  const Case cases[] = {{0, TableForm::Keyed, false},    {1, TableForm::Keyed, true},
                        {2, TableForm::Unkeyed, false},  {3, TableForm::Unkeyed, true},
                        {4, TableForm::Oldest850, false}, {11, TableForm::Oldest850, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    const fs::path folder = write("seed" + std::to_string(c.seed), 200, c.seed);
    EXPECT_EQ(summary_.variant.form, c.form);
    EXPECT_EQ(summary_.variant.archive, c.archive);
    expectWellFormedTables(folder);
    const engine::TableReader residents(platform::hostStorage(), folder / "APPRES.DB");
    const engine::TableReader rooms(platform::hostStorage(), folder / "APPROOMS.DB");
    EXPECT_EQ(residents.header().keyed(), c.form != TableForm::Unkeyed);
    EXPECT_EQ(fs::exists(folder / "APPRES.PX"), c.form != TableForm::Unkeyed);
    EXPECT_EQ(rooms.header().keyed(), c.form != TableForm::Unkeyed);
    // The application's secondary indexes; an alpha one only under the byte order the engine knows.
    const engine::TableReader ledger(platform::hostStorage(), folder / "APPACC.DB");
    // Rebuilds the name addSecondaryIndex writes, from the field's one-based position, so the two
    // must change together.
    auto indexOf = [&](const engine::TableReader& table, const std::string& base, const char* field) {
      const int number = *table.fieldIndex(field) + 1;
      return folder / (base + ".X" + (number < 10 ? "0" : "") + std::to_string(number));
    };
    const fs::path ledgerIndex = indexOf(ledger, "APPACC", "Reskeyno");
    const fs::path residentIndex = indexOf(residents, "APPRES", "Surname");
    EXPECT_EQ(fs::exists(ledgerIndex), c.form != TableForm::Unkeyed);
    // The index has a companion file with the same number: .X12 loses its first two characters and
    // becomes .Y12.
    EXPECT_EQ(fs::exists(fs::path(ledgerIndex).replace_extension(".Y" + ledgerIndex.extension().string().substr(2))),
              c.form != TableForm::Unkeyed);
    // Surname is an alpha field, so of the two keyed forms only the one in code page 850 gets this
    // index; the unkeyed form gets none.
    EXPECT_EQ(fs::exists(residentIndex), c.form == TableForm::Oldest850);
    EXPECT_EQ(fs::exists(folder / "ARCRES01.DB"), c.archive);
    std::ifstream ini(folder / "DORVENP.INI");
    const std::string settings(std::istreambuf_iterator<char>(ini), {});
    EXPECT_EQ(settings.find("[Archiving]") != std::string::npos, c.archive);
    if (c.form == TableForm::Oldest850) {
      EXPECT_EQ(residents.header().codePage, 850);
      EXPECT_EQ(rooms.header().codePage, 850);
      EXPECT_LT(rooms.header().fileVersionId, 10) << "rooms need nothing newer than level 4";
      EXPECT_GE(residents.header().fileVersionId, 10) << "logical fields need level 5";
      // Accented names stored in code page 850: e acute is 0x82 there.
      const auto rows = readRows(folder / "APPRES.DB");
      EXPECT_GT(countIf(rows, [](const Row& r) { return text(r, "Christ").find('\x82') != std::string::npos; }), 0u);
      // 0xE9 is the code page 1252 byte for e acute, so finding it here would mean that a name was
      // stored without conversion.
      EXPECT_EQ(countIf(rows, [](const Row& r) { return text(r, "Christ").find('\xE9') != std::string::npos; }), 0u);
    } else {
      EXPECT_EQ(residents.header().codePage, 1252);
    }
  }
}

TEST_F(SampleFolderTest, ArchiveHoldsDepartedResidentsMissingFromTheResidentsTable) {
  // An odd seed brings the archive, and 300 residents give 300 / 10 = 30 archived ones with the
  // odd keys from 1 to 59.
  const fs::path folder = write("data", 300, 1);
  const auto archived = readRows(folder / "ARCRES01.DB");
  ASSERT_EQ(archived.size(), static_cast<std::size_t>(summary_.archived));
  std::set<std::int64_t> keys;
  for (const Row& r : readRows(folder / "APPRES.DB")) keys.insert(integer(r, "KeyNo"));
  const engine::TableReader archive(platform::hostStorage(), folder / "ARCRES01.DB");
  EXPECT_FALSE(archive.header().keyed());
  EXPECT_EQ(archive.header().fields[0].kind, FieldKind::Long);
  for (const Row& r : archived) {
    EXPECT_FALSE(keys.count(integer(r, "KeyNo")));
    // integer() throws on null, so this also demands that every archived resident has a departure
    // date.
    EXPECT_LT(integer(r, "DateOut"), dayOf(2008, 1, 1));
  }
  EXPECT_LT(fs::file_size(folder / "ARCRES01.DB"), kFullArchiveBytes);
}

TEST_F(SampleFolderTest, ALargerFolderHoldsAFullArchive) {
  // Exactly the threshold, so this also pins that the full archive starts at kFullArchiveFrom and
  // not one above it.
  const fs::path folder = write("data", kFullArchiveFrom, 1);
  EXPECT_GE(fs::file_size(folder / "ARCRES01.DB"), kFullArchiveBytes);
  // The archived residents come on top of the requested number and do not reduce it.
  EXPECT_EQ(engine::TableReader(platform::hostStorage(), folder / "APPRES.DB").header().numRecords,
            static_cast<std::uint32_t>(kFullArchiveFrom));
}

TEST_F(SampleFolderTest, CreatesMissingParentsButRefusesAFolderThatHoldsFiles) {
  const fs::path deep = root_ / "a" / "b" / "c";
  writeSampleFolder(deep, {5, 0});
  EXPECT_TRUE(fs::exists(deep / "APPRES.DB"));

  const fs::path used = root_ / "used";
  // An empty subfolder is enough for a refusal, not only files.
  fs::create_directories(used / "sub");
  EXPECT_THROW(writeSampleFolder(used, {5, 0}), FolderNotEmptyError);
  // Still a single entry, so the refused call wrote nothing beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(used), fs::directory_iterator()), 1);

  fs::create_directories(root_ / "used2");
  // The stream is a temporary, so the file is flushed and closed before the next statement runs.
  std::ofstream(root_ / "used2" / "APPRES.DB") << "precious";
  EXPECT_THROW(writeSampleFolder(root_ / "used2", {5, 0}), FolderNotEmptyError);
  std::ifstream kept(root_ / "used2" / "APPRES.DB");
  // The file bears the name of a table the sample would write, so an overwrite would show here.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "precious");
}

}  // namespace
}  // namespace dorven::sample
