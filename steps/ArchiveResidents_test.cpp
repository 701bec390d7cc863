// Archiving departed residents: who is moved, into which archive table, and
// that every resident ends up in exactly one table whatever fails or crashes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ArchiveMove.h"
#include "app/ArchiveTableName.h"
#include "app/testing/StepFixture.h"
#include "common/DateTime.h"
#include "engine/FamilyRewrite.h"
#include "platform/AsciiCase.h"
#include "platform/testing/FaultyStorage.h"
#include "platform/IniFile.h"
#include "platform/testing/ScratchFolder.h"
#include "sample/SampleFolder.h"
#include "tables/sql/TableName.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using app::testing::OldRecord;
using app::testing::StepFixture;

constexpr int kSurname = 4;  // field of the residents' layout

std::string valueText(const engine::Value& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) return "null";
        else if constexpr (std::is_same_v<V, std::string>) return "'" + v + "'";
        else return std::to_string(v);
      },
      value);
}

std::string rowText(const std::vector<engine::Value>& row) {
  std::string text;
  for (const engine::Value& value : row) text += valueText(value) + "|";
  return text;
}

bool isArchiveOrResidents(const std::string& name) {
  const std::string lower = platform::lowerAscii(name);
  return lower == "appres.db" || (lower.rfind("arcres", 0) == 0 && lower.size() > 3 &&
                                  lower.compare(lower.size() - 3, 3, ".db") == 0);
}

class ArchiveResidentsTest : public StepFixture {
 protected:
  static OldRecord resident(std::optional<std::int64_t> key, const std::string& surname,
                            std::optional<engine::Value> dateOut) {
    OldRecord record{{"Surname", surname}, {"Christ", std::string("Pat")}, {"ActRntpm", 412.5}};
    if (key) record["KeyNo"] = *key;
    if (dateOut) record["DateOut"] = *dateOut;
    return record;
  }

  // Ames and Evans left before 1/3/2016, Dunn (blank KeyNo) long before;
  // Baker left on that day and Cole has not left.
  static std::vector<OldRecord> fiveResidents() {
    return {resident(1, "Ames", day(2016, 2, 29)), resident(2, "Baker", day(2016, 3, 1)),
            resident(3, "Cole", std::nullopt), resident(std::nullopt, "Dunn", day(2010, 1, 1)),
            resident(5, "Evans", day(2015, 6, 30))};
  }

  // An archive table of `count` residents named Archived<n>.
  void writeArchiveOf(const std::string& name, int count) {
    std::vector<OldRecord> records;
    for (int i = 0; i < count; ++i) records.push_back(resident(100000 + i, "Archived" + std::to_string(i), day(2001, 1, 1)));
    writeArchive(name, records);
  }

  app::TMain& archivingWindow(DateTime cutOff) {
    window().ArchiveCheckBox.setChecked(true);
    window().DateTimePicker2.setDate(cutOff);
    return preparedWindow();
  }

  // The residents and archive tables of the old folder, by file name, each
  // with its residents' surnames in table order.
  std::map<std::string, std::vector<std::string>> surnamesByTable() const {
    std::map<std::string, std::vector<std::string>> tables;
    for (const auto& entry : fs::directory_iterator(old_)) {
      const std::string name = entry.path().filename().string();
      if (!isArchiveOrResidents(name)) continue;
      auto& surnames = tables[name];
      // Sample residents may have no surname; they count all the same.
      for (const auto& row : readRecords(entry.path()))
        surnames.push_back(engine::isNull(row[kSurname]) ? "" : std::get<std::string>(row[kSurname]));
    }
    return tables;
  }
  // Every surname of the residents and archive tables, sorted.
  std::vector<std::string> everyone() const {
    std::vector<std::string> all;
    for (const auto& [table, surnames] : surnamesByTable()) all.insert(all.end(), surnames.begin(), surnames.end());
    std::sort(all.begin(), all.end());
    return all;
  }
  // Every row of the residents and archive tables, as text, sorted.
  std::vector<std::string> everyRow() const {
    std::vector<std::string> rows;
    for (const auto& entry : fs::directory_iterator(old_))
      if (isArchiveOrResidents(entry.path().filename().string()))
        for (const auto& row : readRecords(entry.path())) rows.push_back(rowText(row));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Names in the old folder that belong to an unfinished or uncleaned move.
  std::vector<std::string> moveLeftovers() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(old_)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".dv") != std::string::npos || name.rfind("ARCHIVING", 0) == 0) found.push_back(name);
    }
    return found;
  }

  std::string archivedUpTo() const {
    if (!fs::exists(new_ / "DORVENP.INI")) return {};
    return platform::IniFile(new_ / "DORVENP.INI").readString("Archiving", "Archived up to", "");
  }

  static std::vector<std::string> logLines(const app::TMain& main) { return main.Memo1.lines(); }
  static std::vector<std::string> warnings(const app::TMain& main) {
    std::vector<std::string> found;
    for (const std::string& line : main.Memo1.lines())
      if (line.rfind("WARNING", 0) == 0) found.push_back(line);
    return found;
  }

  // Points the old database at a storage that fails or crashes on purpose.
  void useStorage(app::TMain& main, platform::Storage& storage) {
    main.Database1.setFileSystem(storage, std::shared_ptr<const platform::DriveMap>(std::shared_ptr<void>(), &drives_));
  }

  struct CrashedArchiving {
    bool crashed;  // the crash came before the step ended
    bool stopped;  // the step ended with an error
  };
  // Archives from the five residents with the old database's storage
  // crashing at write `crashing`, then closes what the step left open.
  CrashedArchiving archiveCrashingAt(int crashing) {
    rewriteOldFolder();
    platform::FaultyStorage faulty(platform::hostStorage());
    faulty.crashAt(crashing);
    app::TMain& main = archivingWindow(cutOff_);
    useStorage(main, faulty);
    bool stopped = false;
    try {
      main.ArchiveResidents(&main.ConvertBtn);
    } catch (const std::exception&) {
      stopped = true;
    }
    main.CloseAllDatasets();
    useStorage(main, platform::hostStorage());
    return {faulty.crashed(), stopped};
  }

  // Puts the old folder back to the five residents and nothing else.
  void rewriteOldFolder() {
    for (const auto& entry : fs::directory_iterator(old_)) fs::remove(entry.path());
    writeOldTable("APPRES", fiveResidents());
    fs::remove(new_ / "DORVENP.INI");
  }

  static constexpr const char* kTime = " 14:03:27";
  const DateTime cutOff_ = EncodeDate(2016, 3, 1);
  const std::vector<std::string> allFive_{"Ames", "Baker", "Cole", "Dunn", "Evans"};
};

TEST_F(ArchiveResidentsTest, MovesThoseWhoLeftBeforeTheCutOffWithEveryValueIntoANewArcres01) {
  writeOldTable("APPRES", fiveResidents());
  const auto before = oldRecords("APPRES.DB");
  app::TMain& main = archivingWindow(cutOff_);
  main.Memo1.clear();

  main.ArchiveResidents(&main.ConvertBtn);

  EXPECT_THAT(logLines(main),
              ElementsAre(std::string("Started Archiving") + kTime, std::string("Started Archiving/Deleting") + kTime,
                          std::string("Finished Archiving/Deleting") + kTime, std::string("Finished Archiving") + kTime));
  // The one on the day itself stays; the blank KeyNo goes like any other.
  const auto tables = surnamesByTable();
  EXPECT_THAT(tables.at("APPRES.DB"), ElementsAre("Baker", "Cole"));
  EXPECT_THAT(tables.at("ARCRES01.DB"), ::testing::UnorderedElementsAre("Ames", "Dunn", "Evans"));
  EXPECT_EQ(tables.size(), 2u);
  std::vector<std::string> archivedRows;
  for (const auto& row : oldRecords("ARCRES01.DB")) archivedRows.push_back(rowText(row));
  std::vector<std::string> leftRows;
  for (const auto& row : before)
    if (std::get<std::string>(row[kSurname]) != "Baker" && std::get<std::string>(row[kSurname]) != "Cole")
      leftRows.push_back(rowText(row));
  EXPECT_THAT(archivedRows, ::testing::UnorderedElementsAreArray(leftRows));
  EXPECT_EQ(archivedUpTo(), "01/03/2016");
  EXPECT_EQ(main.CurrentCursor(), app::Cursor::Normal);
  EXPECT_FALSE(main.Query4.active());
  EXPECT_THAT(moveLeftovers(), IsEmpty());
  EXPECT_THAT(dialogs_.events, IsEmpty());
}

TEST_F(ArchiveResidentsTest, ChangesNothingWhenTheBoxIsUnticked) {
  writeOldTable("APPRES", fiveResidents());
  const auto before = oldRecords("APPRES.DB");
  window().DateTimePicker2.setDate(cutOff_);
  app::TMain& main = preparedWindow();
  const auto logBefore = logLines(main);

  main.ArchiveResidents(&main.ConvertBtn);

  EXPECT_EQ(logLines(main), logBefore);
  EXPECT_EQ(oldRecords("APPRES.DB"), before);
  EXPECT_EQ(surnamesByTable().size(), 1u);
  EXPECT_EQ(archivedUpTo(), "");
}

TEST_F(ArchiveResidentsTest, NobodyToArchiveLogsTheStepAndWritesNoEntry) {
  writeOldTable("APPRES", fiveResidents());
  app::TMain& main = archivingWindow(EncodeDate(2009, 12, 31));
  main.Memo1.clear();

  main.ArchiveResidents(&main.ConvertBtn);

  EXPECT_THAT(logLines(main),
              ElementsAre(std::string("Started Archiving") + kTime, std::string("Finished Archiving") + kTime));
  EXPECT_EQ(surnamesByTable().size(), 1u);
  EXPECT_EQ(archivedUpTo(), "");
  EXPECT_EQ(main.CurrentCursor(), app::Cursor::Normal);
}

// Real archive tables of just under and of 500000 bytes or more: the rule
// reads the size of the file as the folder holds it.
TEST_F(ArchiveResidentsTest, RealTablesAroundTheLimitAreAppendedToOrFollowedByTheNextNumber) {
  // Residents for a file just under the limit, and one more that needs a block more.
  const fs::path probe = scratch_.folder("probe");
  writeTable(probe, archiveLayout("PROBE"), std::vector<OldRecord>(sample::kFullArchiveFrom));
  const engine::TableHeader header = engine::TableReader(platform::hostStorage(), probe / "PROBE.DB").header();
  const int perBlock = header.recordsPerBlock();
  const int underLimit = static_cast<int>((499999 - header.headerSize) / header.blockSize()) * perBlock;

  struct Case {
    const char* existing;
    int residents;
    bool full;
    const char* receives;
  };
  const Case cases[] = {
      {"ARCRES01.DB", underLimit, false, "ARCRES01.DB"},
      {"ARCRES01.DB", underLimit + 1, true, "ARCRES02.DB"},
      {"ARCRES09.DB", underLimit + 1, true, "ARCRES10.DB"},
      {"ARCRES99.DB", underLimit + 1, true, "ARCRES100.DB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.existing) + " with " + std::to_string(c.residents));
    rewriteOldFolder();
    writeArchiveOf(fs::path(c.existing).stem().string(), c.residents);
    const std::uint64_t size = fs::file_size(old_ / c.existing);
    ASSERT_EQ(size >= kFullArchiveBytes, c.full) << size;
    app::TMain& main = archivingWindow(cutOff_);

    main.ArchiveResidents(&main.ConvertBtn);

    const auto tables = surnamesByTable();
    EXPECT_EQ(tables.at(c.receives).size(), static_cast<std::size_t>(c.full ? 3 : c.residents + 3));
    EXPECT_EQ(tables.at(c.existing).size(), static_cast<std::size_t>(c.full ? c.residents : c.residents + 3));
    EXPECT_EQ(tables.size(), c.full ? 3u : 2u);
    EXPECT_EQ(everyone().size(), static_cast<std::size_t>(c.residents + 5));
    EXPECT_THAT(warnings(main), IsEmpty());
  }
}

// ARCRES99 is the last match of the search and full, and the next name,
// ARCRES100, already holds residents: they are kept and the new ones join them.
TEST_F(ArchiveResidentsTest, AnExistingArchiveTableIsNeverReplaced) {
  writeOldTable("APPRES", fiveResidents());
  writeArchiveOf("ARCRES99", sample::kFullArchiveFrom);
  ASSERT_GE(fs::file_size(old_ / "ARCRES99.DB"), kFullArchiveBytes);
  writeArchive("ARCRES100", {resident(900, "Earlier", day(2000, 1, 1))});
  app::TMain& main = archivingWindow(cutOff_);

  main.ArchiveResidents(&main.ConvertBtn);

  EXPECT_THAT(surnamesByTable().at("ARCRES100.DB"), ElementsAre("Earlier", "Ames", "Dunn", "Evans"));
  EXPECT_EQ(surnamesByTable().at("ARCRES99.DB").size(), static_cast<std::size_t>(sample::kFullArchiveFrom));
  EXPECT_EQ(archivedUpTo(), "01/03/2016");
}

// Copies and near names the folder search also finds are no archive tables:
// the residents go into the last true one, or a new ARCRES01, and the others
// keep every byte.
TEST_F(ArchiveResidentsTest, ANearNamedTableIsNeverTakenForAnArchiveTable) {
  struct Case {
    std::vector<std::string> nearNames;
    std::optional<std::string> archive;  // the true archive table there is
    std::string receives;
  };
  const Case cases[] = {
      {{"ARCRES01bak"}, "ARCRES01", "ARCRES01.DB"},
      {{"ARCRES1", "ARCRES01bak"}, "ARCRES01", "ARCRES01.DB"},
      {{"ARCRESXY", "ARCRES1"}, "ARCRES02", "ARCRES02.DB"},
      {{"ARCRES01bak"}, std::nullopt, "ARCRES01.DB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nearNames.front());
    rewriteOldFolder();
    if (c.archive) writeArchiveOf(*c.archive, 2);
    std::map<std::string, std::string> nearBytes;
    for (const std::string& name : c.nearNames) {
      writeArchiveOf(name, 2);
      nearBytes[name + ".DB"] = platform::testing::contentOf(old_ / (name + ".DB"));
    }
    fs::copy_file(old_ / (c.nearNames.front() + ".DB"), old_ / "ARCRES01.DB.bak");
    nearBytes["ARCRES01.DB.bak"] = platform::testing::contentOf(old_ / "ARCRES01.DB.bak");
    app::TMain& main = archivingWindow(cutOff_);

    main.ArchiveResidents(&main.ConvertBtn);

    EXPECT_THAT(warnings(main), IsEmpty());
    EXPECT_EQ(surnamesByTable().at(c.receives).size(), c.archive ? 5u : 3u);
    for (const auto& [name, bytes] : nearBytes) EXPECT_EQ(platform::testing::contentOf(old_ / name), bytes) << name;
  }
}

// Without a key the delete goes by whole records: a current resident who
// shares a departed one's KeyNo stays, and identical departed twins both go.
TEST_F(ArchiveResidentsTest, AnUnkeyedResidentsTableLosesExactlyTheCopiedRecords) {
  writeOldTable("APPRES",
                {resident(7, "Twin", day(2015, 1, 1)), resident(7, "Twin", day(2015, 1, 1)),
                 resident(7, "Current", std::nullopt), resident(8, "Gone", day(2016, 1, 1)),
                 resident(8, "Gone", day(2016, 6, 1))},
                sample::TableFormat{1252, false, false});
  app::TMain& main = archivingWindow(cutOff_);

  main.ArchiveResidents(&main.ConvertBtn);

  const auto tables = surnamesByTable();
  EXPECT_THAT(tables.at("APPRES.DB"), ElementsAre("Current", "Gone"));
  EXPECT_THAT(tables.at("ARCRES01.DB"), ElementsAre("Twin", "Twin", "Gone"));
  EXPECT_THAT(warnings(main), IsEmpty());
}

// A residents table the delete cannot write, or an archive table the append
// cannot write, is the storage's refusal: the move is undone, the step ends
// with that one failure, and no cut-off is recorded.
TEST_F(ArchiveResidentsTest, AFailedMoveIsUndoneAndEndsTheStepAndRecordsNoCutOff) {
  struct Case {
    const char* readOnly;
    bool withArchive;
  };
  for (const Case c : {Case{"APPRES.DB", false}, Case{"ARCRES01.DB", true}}) {
    SCOPED_TRACE(c.readOnly);
    rewriteOldFolder();
    if (c.withArchive) writeArchive("ARCRES01", {resident(900, "Earlier", day(2000, 1, 1))});
    const std::vector<std::string> rowsBefore = everyRow();
    fs::permissions(old_ / c.readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    dialogs_.events.clear();
    app::TMain& main = archivingWindow(cutOff_);
    main.Memo1.clear();

    try {
      main.ArchiveResidents(&main.ConvertBtn);
      ADD_FAILURE() << "the step went on";
    } catch (const std::exception& error) {
      EXPECT_THAT(error.what(), StartsWith("Archiving failed while recording the plan of the move into ARCRES01.DB: "));
      EXPECT_THAT(error.what(), ::testing::HasSubstr(c.readOnly + std::string(": the file is read-only; no resident was moved")));
    }
    fs::permissions(old_ / c.readOnly, fs::perms::owner_write, fs::perm_options::add);

    EXPECT_EQ(everyRow(), rowsBefore);
    EXPECT_EQ(fs::exists(old_ / "ARCRES01.DB"), c.withArchive);
    EXPECT_THAT(warnings(main), IsEmpty());
    EXPECT_THAT(dialogs_.events, IsEmpty());
    EXPECT_EQ(archivedUpTo(), "");
    EXPECT_THAT(moveLeftovers(), IsEmpty());
    EXPECT_EQ(main.CurrentCursor(), app::Cursor::Normal);
    // Left open, the selection would hold the residents table's file.
    EXPECT_FALSE(main.Query4.active());
  }
}

// An archive table whose Surname is too narrow for the residents moved is a
// fault of the data, not of the storage: the move is undone, reported, and
// the run goes on without archiving.
TEST_F(ArchiveResidentsTest, AMoveTheDataRefusesIsUndoneAndReportedAndTheStepGoesOn) {
  writeOldTable("APPRES", fiveResidents());
  templates::TableLayout narrow = archiveLayout("ARCRES01");
  narrow.fields[kSurname].sizeByte = 2;
  writeTable(old_, narrow, {{{"Surname", std::string("Ek")}}});
  const std::vector<std::string> rowsBefore = everyRow();
  app::TMain& main = archivingWindow(cutOff_);
  main.Memo1.clear();

  main.ArchiveResidents(&main.ConvertBtn);

  EXPECT_EQ(everyRow(), rowsBefore);
  ASSERT_EQ(warnings(main).size(), 1u);
  EXPECT_THAT(warnings(main)[0], ::testing::AllOf(StartsWith("WARNING Archiving failed while copying the residents into ARCRES01.DB: "),
                                       ::testing::EndsWith("; no resident was moved")));
  EXPECT_EQ(dialogs_.eventsStartingWith("message: ").size(), 1u);
  EXPECT_EQ(logLines(main).back(), std::string("Finished Archiving") + kTime);
  EXPECT_EQ(archivedUpTo(), "");
  EXPECT_THAT(moveLeftovers(), IsEmpty());
}

// Every write of the move failing in turn, once: whether the move then stands
// or was undone and ended the step, every resident is in exactly one table,
// and the cut-off is recorded exactly when nothing failed.
TEST_F(ArchiveResidentsTest, AFailureAtAnyWriteLeavesEveryResidentInExactlyOneTable) {
  for (int failing = 1;; ++failing) {
    SCOPED_TRACE("failing write " + std::to_string(failing));
    rewriteOldFolder();
    platform::FaultyStorage faulty(platform::hostStorage());
    faulty.failAt(failing);
    app::TMain& main = archivingWindow(cutOff_);
    useStorage(main, faulty);
    main.Memo1.clear();

    bool undone = false;
    try {
      main.ArchiveResidents(&main.ConvertBtn);
    } catch (const std::exception& error) {
      undone = true;
      EXPECT_THAT(error.what(), ::testing::HasSubstr("; no resident was moved"));
    }
    main.CloseAllDatasets();
    useStorage(main, platform::hostStorage());

    EXPECT_THAT(warnings(main), IsEmpty());
    EXPECT_EQ(everyone(), allFive_);
    EXPECT_EQ(surnamesByTable().at("APPRES.DB").size(), undone ? 5u : 2u);
    EXPECT_EQ(archivedUpTo(), undone ? "" : "01/03/2016");
    EXPECT_THAT(moveLeftovers(), IsEmpty());
    if (faulty.operations() < failing) break;
  }
}

// A crash at each write of the move in turn; the next run's recovery then
// leaves every resident in exactly one table: all moved, or none.
TEST_F(ArchiveResidentsTest, ACrashAtAnyPointIsCompletedOrUndoneByTheNextRecovery) {
  for (int crashing = 1;; ++crashing) {
    SCOPED_TRACE("crash at write " + std::to_string(crashing));
    const CrashedArchiving run = archiveCrashingAt(crashing);
    EXPECT_EQ(run.stopped, run.crashed);

    recoverArchiveMove(platform::hostStorage(), old_);
    engine::recoverFolder(platform::hostStorage(), old_);

    EXPECT_EQ(everyone(), allFive_);
    const std::size_t staying = surnamesByTable().at("APPRES.DB").size();
    EXPECT_TRUE(staying == 5u || staying == 2u) << staying;
    EXPECT_EQ(fs::exists(old_ / "ARCRES01.DB"), staying == 2u);
    EXPECT_THAT(moveLeftovers(), IsEmpty());
    if (!run.crashed) break;
  }
}

// A crash can leave the residents table mid-rewrite: APPRES.DB gone, its
// journal there. The folder is still the old data, so choosing it is not
// refused, and the recovery puts the table back with every resident.
TEST_F(ArchiveResidentsTest, AFolderLeftWithTheResidentsTableMidRewriteIsStillTheOldData) {
  auto residentsTableMidRewrite = [this] {
    bool journal = false;
    for (const auto& entry : fs::directory_iterator(old_))
      journal = journal || platform::lowerAscii(entry.path().filename().string()) == "appres.dvjournal";
    return journal && !fs::exists(old_ / "APPRES.DB");
  };
  bool found = false;
  for (int crashing = 1; !found; ++crashing) {
    const bool crashed = archiveCrashingAt(crashing).crashed;
    found = residentsTableMidRewrite();
    ASSERT_TRUE(found || crashed) << "no crash point leaves the residents table mid-rewrite";
  }

  main_.reset();
  app::TMain& main = window();
  for (app::CheckBox* box : {&main.CheckBox1, &main.CheckBox2, &main.CheckBox3}) box->setChecked(true);
  dialogs_.events.clear();
  dialogs_.folders = {"D:\\DATA"};
  main.ChooseFolder(main.DirectoryEdit1);
  EXPECT_THAT(dialogs_.events, IsEmpty());
  EXPECT_EQ(main.DirectoryEdit1.text(), "D:\\DATA");

  recoverArchiveMove(platform::hostStorage(), old_);
  engine::recoverFolder(platform::hostStorage(), old_);
  EXPECT_EQ(everyone(), allFive_);
  EXPECT_THAT(moveLeftovers(), IsEmpty());
}

// The run undoes an interrupted move before it reads anything: here the
// residents were copied into ARCRES01 and not yet deleted when it stopped.
TEST_F(ArchiveResidentsTest, TheRunUndoesAMoveLeftUnfinished) {
  writeOldTable("APPRES", fiveResidents());
  app::TMain& main = preparedWindow();
  ArchiveMove unfinished(platform::hostStorage(), old_, ArchivePlan{"ARCRES01.DB", false, "APPRES.DB", {"1", "", "5"}});
  writeArchive("ARCRES01", {resident(1, "Ames", day(2016, 2, 29)), resident(std::nullopt, "Dunn", day(2010, 1, 1)),
                            resident(5, "Evans", day(2015, 6, 30))});
  ASSERT_TRUE(fs::exists(old_ / kArchivePlanFile));

  main.ConvertBtnClick(&main.ConvertBtn);

  const auto lines = logLines(main);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string("Started Converting") + kTime);
  EXPECT_THAT(lines[1], StartsWith("WARNING An archiving into ARCRES01.DB was interrupted"));
  EXPECT_FALSE(fs::exists(old_ / "ARCRES01.DB"));
  EXPECT_EQ(everyone(), allFive_);
  EXPECT_THAT(moveLeftovers(), IsEmpty());
}

// Sample folders of every form, with and without an earlier ARCRES01: every
// resident, with every value, is in exactly one table afterwards.
TEST_F(ArchiveResidentsTest, ASampleFolderKeepsEveryResidentExactlyOnce) {
  for (const std::uint64_t seed : {1, 2, 3, 5}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const auto& entry : fs::directory_iterator(old_)) fs::remove_all(entry.path());
    const sample::SampleSummary summary = sample::writeSampleFolder(old_, {200, seed});
    const std::vector<std::string> rowsBefore = everyRow();
    const DateTime cutOff = EncodeDate(2014, 1, 1);
    std::size_t leaving = 0;
    const int dateOut = templates::builtInSchema().table(2, "APPRES").fieldIndex("DateOut");
    for (const auto& row : oldRecords("APPRES.DB"))
      if (!engine::isNull(row[dateOut]) && std::get<std::int64_t>(row[dateOut]) < std::get<std::int64_t>(day(2014, 1, 1)))
        ++leaving;
    ASSERT_GT(leaving, 0u);
    app::TMain& main = archivingWindow(cutOff);

    main.ArchiveResidents(&main.ConvertBtn);

    EXPECT_EQ(everyRow(), rowsBefore);
    EXPECT_EQ(surnamesByTable().at("APPRES.DB").size(), static_cast<std::size_t>(summary.residents) - leaving);
    EXPECT_EQ(surnamesByTable().at("ARCRES01.DB").size(), static_cast<std::size_t>(summary.archived) + leaving);
    EXPECT_THAT(warnings(main), IsEmpty());
    EXPECT_EQ(archivedUpTo(), "01/01/2014");
    main_.reset();
    fs::remove(new_ / "DORVENP.INI");
  }
}

// An archive table whose memo lies outside its .MB receives nobody: the move
// stops before it records its plan, says why, and both tables stay as they were.
TEST_F(ArchiveResidentsTest, AnArchiveTableWithABadBlobIsRefusedBeforeAppending) {
  writeOldTable("APPRES", fiveResidents());
  OldRecord earlier = resident(900, "Earlier", day(2000, 1, 1));
  earlier["ResNotes"] = std::string(300, 'n');
  writeArchive("ARCRES01", {earlier});
  {
    const engine::TableReader archive(platform::hostStorage(), old_ / "ARCRES01.DB");
    const engine::FieldDescriptor& notes =
        archive.header().fields[static_cast<std::size_t>(*archive.fieldIndex("ResNotes"))];
    // The first record's descriptor: its offset into the .MB, moved far past the end.
    std::fstream file(old_ / "ARCRES01.DB", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(archive.header().blockOffset(1) + 6 + notes.offset + notes.size - 10));
    file.write("\x00\xFF\xFF\x7F", 4);
  }
  const auto contentOf = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(old_)) before[entry.path().filename().string()] = contentOf(entry.path());
  app::TMain& main = archivingWindow(cutOff_);
  main.Memo1.clear();

  main.ArchiveResidents(&main.ConvertBtn);

  std::map<std::string, std::string> after;
  for (const auto& entry : fs::directory_iterator(old_)) after[entry.path().filename().string()] = contentOf(entry.path());
  EXPECT_EQ(after, before);
  const std::string failure = "Archiving failed while checking ARCRES01.DB before appending to it: " +
                              (old_ / "ARCRES01.MB").string() + ": corrupt file: blob at offset 2147483392: outside the file";
  EXPECT_THAT(warnings(main), ElementsAre("WARNING " + failure + "; no resident was moved"));
  EXPECT_EQ(archivedUpTo(), "");
}

}  // namespace
}  // namespace dorven::app
