// The unchanged tables carried over: whole copies, and the side tables of a
// resident under the resident's new key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/StepFixture.h"

namespace dorven::steps {
namespace {

using engine::Value;
using app::testing::OldRecord;
using app::testing::StepFixture;
using Row = std::vector<Value>;

// Runs CopyIdenticalTables over small old tables and compares the new tables, the progress
// positions and the log with what is expected. The side tables need the new residents table to
// look their keys up in, so writeNewResidents must run before the copy in tests that expect rows
// from them. logEvents reduces the log to lines without times, which shows which tables were
// started, finished or passed over.
const Value kNull{};
Value text(const char* s) { return std::string(s); }
Value number(std::int64_t n) { return n; }

class CopyIdenticalTablesTest : public StepFixture {
 protected:
  // Old data is recognised by its residents table.
  void SetUp() override { writeOldTable("APPRES", {}); }

  // The version 4 residents table as the residents step leaves it: new keys
  // 1, 2, ... beside the old keys given.
  static void writeNewResidents(app::TMain& main, const std::vector<std::int64_t>& oldKeys) {
    main.Table7.setTableName("Appres.db");
    main.Table7.open();
    for (const std::int64_t oldKey : oldKeys) {
      // Twenty-five values reach index 24, where the old key goes. The rest stay unset, including
      // the first, which leaves the new key for the table to number.
      std::vector<std::optional<tables::Variant>> values(25);
      values[24] = tables::Variant::integer(oldKey);
      main.Table7.appendRecord(values);
    }
    main.Table7.close();
  }

  // The log lines after the window's own first line, without the times.
  std::vector<std::string> logEvents() const {
    std::vector<std::string> events;
    // Cuts at the last space, so "Started Appnok 14:03:27" becomes "Started Appnok". A line
    // without a space, such as "LOG", is kept whole.
    for (const std::string& line : main_->Memo1.lines()) events.push_back(line.substr(0, line.rfind(' ')));
    // Only a leading "LOG" is removed, so the result is the same if the memo holds no such line.
    if (!events.empty() && events.front() == "LOG") events.erase(events.begin());
    return events;
  }
};

TEST_F(CopyIdenticalTablesTest, SideTablesTakeTheNewKeyAndLoseResidentsWithoutOne) {
  // Old 40 became 1 and 7 became 2; 40 is listed twice, and the first row counts.
  writeOldTable("Appnok", {{{"ResKey", 7.0}, {"Line1", text("Mother")}, {"Line2", text("1 High St")},
                            {"Line3", text("Town")}, {"Line4", text("AB1 2CD")}},
                           {{"ResKey", 99.0}, {"Line1", text("Archived resident's")}},
                           {{"ResKey", 40.0}, {"Line1", text("Father")}, {"Line4", text("only line 4")}},
                           {{"Line1", text("No resident")}}});
  writeOldTable("Appbank", {{{"ResKey", 40.0}, {"BankName", text("North Bank")}, {"Sort", text("12-34-56")},
                             {"AccNo", text("0123456789")}, {"Branchname", text("Leeds")}},
                            {{"ResKey", 3.0}, {"BankName", text("Gone Bank")}}});
  app::TMain& main = preparedWindow();
  writeNewResidents(main, {40, 7, 40});

  main.CopyIdenticalTables();

  // Rows keep the order of the old table, not that of the new keys, so key 2 comes before key 1.
  // The rows for 99 and for the blank key are gone, and fields the old row lacked arrive as null.
  EXPECT_EQ(newRecords("Appnok.DB"),
            (std::vector<Row>{{number(2), text("Mother"), text("1 High St"), text("Town"), text("AB1 2CD")},
                              {number(1), text("Father"), kNull, kNull, text("only line 4")}}));
  // Old key 3 is not among the new residents, so its bank row is dropped.
  EXPECT_EQ(newRecords("Appbank.DB"),
            (std::vector<Row>{{number(1), text("North Bank"), text("12-34-56"), text("0123456789"), text("Leeds")}}));
  // A dropped row leaves no trace in the log; each table still has just its start and finish.
  EXPECT_EQ(logEvents(), (std::vector<std::string>{"Started Appnok", "Finished Appnok", "Started Appbank",
                                                   "Finished Appbank"}));
}

// Six of the nine tables exist, two of them empty, so that a missing table and an empty one can be
// told apart.
TEST_F(CopyIdenticalTablesTest, EveryTableOfTheListInOrderMissingOnesPassedOver) {
  writeOldTable("Appwait", {{{"Surname", text("Able")}, {"Christ", text("Ann")}, {"Title", text("Ms")},
                             {"DateApplied", day(2016, 1, 4)}, {"RoomWanted", text("Single")},
                             {"Phone", text("0113")}, {"WaitNotes", text("soon")}},
                            {{"Surname", text("Baker")}}});
  writeOldTable("Appinve", {});
  writeOldTable("Applett", {{{"LetterName", text("Welcome")}, {"Heading", text("Dear resident")},
                             {"Body", text("A letter body longer than the ten characters kept in the record")}}});
  writeOldTable("Apppword", {{{"UserName", text("admin")}, {"Password", text("secret")}, {"UserLevel", number(3)}}});
  writeOldTable("Appfrom", {{{"ResKey", 5.0}, {"Line1", text("From")}}});
  writeOldTable("Appfwd", {});
  app::TMain& main = preparedWindow();
  writeNewResidents(main, {5});
  std::vector<int> positions;
  // Set after the window is prepared, so the list holds the positions of this copy alone.
  main.ProgressBar2.setObserver([&] { positions.push_back(main.ProgressBar2.position()); });

  main.CopyIdenticalTables();

  // The bar moves before the file is looked for, so missing tables have their positions here too:
  // nine for the tables, then the closing 100.
  EXPECT_EQ(positions, (std::vector<int>{0, 10, 20, 30, 50, 60, 70, 80, 90, 100}));
  // Appclose, Appnok and Appbank are missing: no lines; an empty table still has its two.
  EXPECT_EQ(logEvents(),
            (std::vector<std::string>{"Started Appwait", "Finished Appwait", "Started Appinve", "Finished Appinve",
                                      "Started Applett", "Finished Applett", "Started Apppword",
                                      "Finished Apppword", "Started Appfrom", "Finished Appfrom",
                                      "Started Appfwd", "Finished Appfwd"}));
  // The second row has a surname only, which shows that a whole copy carries blanks over as
  // blanks.
  EXPECT_EQ(newRecords("Appwait.DB"), (std::vector<Row>{{text("Able"), text("Ann"), text("Ms"), day(2016, 1, 4),
                                                         text("Single"), text("0113"), text("soon")},
                                                        {text("Baker"), kNull, kNull, kNull, kNull, kNull, kNull}}));
  EXPECT_TRUE(newRecords("Appinve.DB").empty());
  EXPECT_TRUE(newRecords("Appclose.DB").empty());
  EXPECT_EQ(newRecords("Applett.DB"),
            (std::vector<Row>{{text("Welcome"), text("Dear resident"),
                               text("A letter body longer than the ten characters kept in the record")}}));
  EXPECT_EQ(newRecords("Apppword.DB"), (std::vector<Row>{{text("admin"), text("secret"), number(3)}}));
  // Appfrom goes through the key lookup: old key 5 is the only resident written, so it became 1.
  EXPECT_EQ(newRecords("Appfrom.DB"), (std::vector<Row>{{number(1), text("From"), kNull, kNull, kNull}}));
  EXPECT_TRUE(newRecords("Appfwd.DB").empty());
}

// Both tables hold a row for the same resident, so an Appbank row in the result would show that
// the copy had gone on after the failure.
TEST_F(CopyIdenticalTablesTest, AFailingTableEndsTheCopyBeforeTheTablesAfterIt) {
  writeOldTable("Appnok", {{{"ResKey", 5.0}, {"Line1", text("Nok")}}});
  writeOldTable("Appbank", {{{"ResKey", 5.0}, {"BankName", text("Bank")}}});
  app::TMain& main = preparedWindow();
  // No version 4 residents table to look the keys up in.
  std::filesystem::remove(new_ / "APPRES.DB");

  // The lookup for key 5 has no table to read, and its error must reach the caller rather than
  // count as a resident without a new key.
  EXPECT_ANY_THROW(main.CopyIdenticalTables());

  // The start is logged before the rows are read and the finish after the last one, so a failure
  // in between leaves the start alone.
  EXPECT_EQ(logEvents(), (std::vector<std::string>{"Started Appnok"}));
  EXPECT_TRUE(newRecords("Appbank.DB").empty());
}

}  // namespace
}  // namespace dorven::steps
