// Whole runs over sample folders: the reconciliation balances, and its figures
// agree with a count of the table files made here by the engine's reader.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/Reconciliation.h"
#include "app/testing/StepFixture.h"
#include "common/Procsfx.h"
#include "sample/SampleFolder.h"

namespace dorven::app {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Gives whole pence, so that sums compare exactly. A blank or any value that is not a double
// counts as 0. The product needs llround, not a cast: 1.15 * 100.0 is 114.99999999999999 in
// floating point and would be cut to 114.
std::int64_t penceOf(const engine::Value& amount) {
  return std::holds_alternative<double>(amount) ? std::llround(RoundToPence(std::get<double>(amount)) * 100.0) : 0;
}

class ReconciliationSampleRunTest : public testing::StepFixture {
 protected:
  // Drives the window as a user would: both folders are chosen in turn from the two queued
  // answers, the version 2 folder first, then the button is clicked. The result belongs to the
  // window, so it must not be used after main_.reset().
  const Reconciliation& convert(std::uint64_t seed, bool archive) {
    sample::writeSampleFolder(old_, {.residents = 60, .seed = seed});
    app::TMain& main = window();
    main.DateTimePicker1.setDate(EncodeDate(2016, 3, 15));
    main.ArchiveCheckBox.setChecked(archive);
    main.DateTimePicker2.setDate(EncodeDate(2015, 1, 1));
    for (app::CheckBox* box : {&main.CheckBox1, &main.CheckBox2, &main.CheckBox3}) box->setChecked(true);
    dialogs_.folders = {"D:\\DATA", "D:\\NEW"};
    main.ChooseFolder(main.DirectoryEdit1);
    main.ChooseFolder(main.DirectoryEdit2);
    main.ConvertBtn.click();
    EXPECT_EQ(main.LastClickResult(), ClickResult::Completed) << ::testing::PrintToString(main.Memo1.lines());
    // Throws because an ASSERT cannot be used in a function that returns a value.
    if (!main.LastReconciliation()) throw std::logic_error("no reconciliation");
    return *main.LastReconciliation();
  }

  // The file name is upper-cased before the comparison but the table name is not, so callers pass
  // it in capitals. A table with no file counts as 0 records.
  std::int64_t recordsIn(const std::filesystem::path& folder, const std::string& table) const {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name == table + ".DB") return static_cast<std::int64_t>(readRecords(entry.path()).size());
    }
    return 0;
  }

  // Every amount of a ledger, in pence; dated rows only on the version 2 side.
  static std::int64_t ledgerPence(const std::filesystem::path& file, const std::vector<std::string>& columns,
                                  bool datedOnly) {
    // The columns asked for, and Date, must exist in the file, since their indexes are taken
    // without a check.
    engine::TableReader table(platform::hostStorage(), file);
    std::vector<int> fields;
    for (const std::string& column : columns) fields.push_back(*table.fieldIndex(column));
    const int date = *table.fieldIndex("Date");
    std::int64_t pence = 0;
    auto cursor = table.records();
    while (cursor.next()) {
      if (datedOnly && engine::isNull(table.value(cursor.record(), date))) continue;
      for (const int field : fields) pence += penceOf(table.value(cursor.record(), field));
    }
    return pence;
  }
};

TEST_F(ReconciliationSampleRunTest, SampleFoldersBalanceAndAgreeWithACountOfTheirTables) {
  struct Case {
    std::uint64_t seed;
    bool archive;
  };
  for (const Case& run : {Case{1, false}, Case{2, true}, Case{3, true}, Case{4, false}, Case{5, true}}) {
    SCOPED_TRACE("seed " + std::to_string(run.seed) + (run.archive ? ", archiving" : ""));
    // Both folders and the window go before each seed, so that no table, log line or result of the
    // previous run can enter the counts.
    std::filesystem::remove_all(old_);
    std::filesystem::remove_all(new_);
    std::filesystem::create_directories(new_);
    main_.reset();

    const Reconciliation& result = convert(run.seed, run.archive);

    EXPECT_THAT(result.warnings, IsEmpty());
    EXPECT_THAT(window().Memo1.lines(), ::testing::Contains(HasSubstr("Finished Reconciliation: 19 of 19 tables balance")));
    for (const TableReconciliation& table : result.tables) {
      EXPECT_EQ(table.written, recordsIn(new_, table.table)) << table.table;
      for (const char* counted : {"APPRES", "APPROOMS", "APPNOK", "APPBANK", "APPWAIT"}) {
        if (table.table == counted) {
          EXPECT_EQ(table.read, recordsIn(old_, counted)) << counted;
        }
      }
    }

    std::map<std::string, std::int64_t> money;
    for (const MoneyReconciliation& line : result.money) money[line.what] = line.version2Pence;
    // The check splits Amount into rent and other rows, so the two lines together stand for the
    // one Amount column.
    EXPECT_EQ(money["Amount of rent rows"] + money["Amount of other rows"] + money["CTax"] + money["Misc"],
              ledgerPence(old_ / "APPACC.DB", {"Amount", "CTax", "Misc"}, true));
    // Deposits are entered in the version 4 ledger as negative amounts: with 100.00 of rows and
    // 30.00 of deposits its Amount column adds up to 70.00.
    EXPECT_EQ(money["Amount of rent rows"] + money["Amount of other rows"] + money["CTax"] + money["Misc"] -
                  money["Deposits"],
              ledgerPence(new_ / "APPACC.DB", {"Amount"}, false));
  }
}

}  // namespace
}  // namespace dorven::app
