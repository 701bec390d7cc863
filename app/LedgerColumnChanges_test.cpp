// What a run's changes to the old ledger's columns (CTax and Misc added,
// Reskeyno widened) do to it: a storage that fails ends the run there with
// that one failure, and the next run on a sound storage finishes as a clean
// run does, the ledger's columns in the clean run's order; what the changes
// cannot keep of the ledger's family is a warning in the log, and its
// validity checks and index are kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/testing/MainFixture.h"
#include "engine/TableReader.h"
#include "engine/testing/ValidityTestFiles.h"
#include "platform/testing/FaultyStorage.h"
#include "platform/Storage.h"
#include "sample/SampleFolder.h"
#include "templates/Schema.h"
#include "templates/TemplateWriter.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;
using testing::MainFixture;

// What a run leaves that a second run must equal: the old folder's file
// names, the old ledger's fields in order, and every record of every table of
// both folders.
struct Outcome {
  std::set<std::string> oldFiles;
  std::vector<std::string> ledgerFields;
  std::map<std::string, std::vector<std::vector<engine::Value>>> records;
  bool operator==(const Outcome&) const = default;
};

class LedgerColumnChangesTest : public MainFixture {
 protected:
  LedgerColumnChangesTest() {
    for (const fs::path& folder : {templates_, old_})
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(), templates_);
    writeOldFolder();
  }

  void writeOldFolder() {
    for (const auto& entry : fs::directory_iterator(old_)) fs::remove_all(entry.path());
    sample::writeSampleFolder(old_, {.residents = 5, .seed = 0});  // keyed, the ledger indexed on Reskeyno
  }

  // The old ledger's header, its file closed again before the run: Windows
  // counts a table open anywhere, this process included, as held.
  engine::TableHeader ledgerHeader() const {
    return engine::TableReader(platform::hostStorage(), old_ / "APPACC.DB").header();
  }

  static int fieldIndexOf(const engine::TableHeader& header, const std::string& name) {
    for (std::size_t i = 0; i < header.fields.size(); ++i)
      if (header.fields[i].name == name) return static_cast<int>(i);
    throw std::runtime_error("no field " + name);
  }

  void useStorage(TMain& window, platform::Storage& storage) {
    window.Database1.setFileSystem(storage, std::shared_ptr<const platform::DriveMap>(std::shared_ptr<void>(), &drives_));
  }

  static void addRecords(Outcome& outcome, const fs::path& folder, const std::string& label) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() != ".DB" && entry.path().extension() != ".db") continue;
      const engine::TableReader table(platform::hostStorage(), entry.path());
      auto& rows = outcome.records[label + name];
      for (engine::RecordCursor c = table.records(); c.next();) {
        rows.emplace_back();
        table.readRecord(c.record(), rows.back());
      }
    }
  }

  Outcome outcome() const {
    Outcome result;
    for (const auto& entry : fs::directory_iterator(old_)) result.oldFiles.insert(entry.path().filename().string());
    const engine::TableReader ledger(platform::hostStorage(), old_ / "APPACC.DB");
    for (const engine::FieldDescriptor& field : ledger.header().fields) result.ledgerFields.push_back(field.name);
    addRecords(result, old_, "old/");
    addRecords(result, d_ / "NEW", "new/");
    return result;
  }

  // How many writes, syncs, renames and deletions the three column changes
  // make in a fresh old folder.
  int columnChangeOperations() {
    writeOldFolder();
    TMain& window = main();
    platform::FaultyStorage counting(platform::hostStorage());
    useStorage(window, counting);
    window.AddFieldtoTable("APPACC.DB", "CTax", "Money", 0, true);
    window.AddFieldtoTable("APPACC.DB", "Misc", "Money", 0, true);
    window.ChangeAFieldTypetoLongInteger("APPACC.DB", "Reskeyno");
    useStorage(window, platform::hostStorage());
    return counting.operations();
  }

  void writeValidity(const std::vector<std::uint8_t>& bytes) {
    scratch_.file("d/DATA/APPACC.VAL", std::string(bytes.begin(), bytes.end()));
  }

  static std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  static bool logged(const TMain& window, const std::string& start) {
    const std::vector<std::string> lines = window.Memo1.lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  }
};

TEST_F(LedgerColumnChangesTest, AFailureAtAnyWriteEndsTheRunAndTheNextRunFinishesAsACleanOne) {
  TMain& window = readyWindow();
  window.ConvertBtn.click();
  ASSERT_EQ(window.LastClickResult(), ClickResult::Completed);
  const Outcome clean = outcome();
  ASSERT_EQ(std::vector<std::string>(clean.ledgerFields.end() - 2, clean.ledgerFields.end()),
            (std::vector<std::string>{"CTax", "Misc"}));

  const int operations = columnChangeOperations();
  std::set<std::string> changesReached;
  for (int failing = 1; failing <= operations; ++failing) {
    SCOPED_TRACE("failing write " + std::to_string(failing));
    writeOldFolder();
    dialogs_.events.clear();
    platform::FaultyStorage faulty(platform::hostStorage());
    faulty.failAt(failing);
    useStorage(window, faulty);
    window.ConvertBtn.click();
    useStorage(window, platform::hostStorage());
    if (window.LastClickResult() == ClickResult::Completed) {
      // A failure after a rewrite stood (deleting what it replaced) is
      // passed over, as the next recovery deletes it.
      EXPECT_TRUE(outcome() == clean) << "the run differs from a clean one";
      continue;
    }

    for (const char* change : {"Started Adding CTax", "Started Adding Misc", "Started Changing Reskeyno"})
      if (logged(window, change)) changesReached.insert(change);
    EXPECT_EQ(window.LastClickResult(), ClickResult::Failed);
    const std::vector<std::string> errors = dialogs_.eventsStartingWith("error: ");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(dialogs_.events);
    const std::string& error = errors[0];
    EXPECT_EQ(error.rfind(old_.string(), 0), 0u) << error;  // the file or folder, then what failed
    EXPECT_NE(error.find(" failed: "), std::string::npos) << error;
    EXPECT_EQ(window.Memo1.lines().back(), "Stopped by an error: " + error);
    EXPECT_FALSE(logged(window, "WARNING")) << ::testing::PrintToString(window.Memo1.lines());

    window.ConvertBtn.click();
    EXPECT_EQ(window.LastClickResult(), ClickResult::Completed) << ::testing::PrintToString(window.Memo1.lines());
    EXPECT_TRUE(outcome() == clean) << "the second run differs from a clean one";
  }
  EXPECT_EQ(changesReached.size(), 3u) << ::testing::PrintToString(changesReached);
}

// Validity checks on the ledger, on Reskeyno and on Amount: the run keeps
// them through its three changes, Reskeyno's now stored as longs, and its
// index on Reskeyno, without a warning.
TEST_F(LedgerColumnChangesTest, TheLedgersValidityChecksAndIndexAreKeptThroughTheRun) {
  ASSERT_TRUE(fs::exists(old_ / "APPACC.X02"));
  const engine::TableHeader before = ledgerHeader();
  const int reskeyno = fieldIndexOf(before, "Reskeyno"), amount = fieldIndexOf(before, "Amount");
  const std::vector<engine::validitytest::FieldChecks> checks = {
      {.field = reskeyno, .required = true, .minimum = engine::Value{std::int64_t{1}},
       .maximum = engine::Value{std::int64_t{32000}}, .defaultValue = engine::Value{std::int64_t{-1}}},
      {.field = amount, .minimum = engine::Value{-50000.0}, .maximum = engine::Value{50000.0}},
  };
  writeValidity(engine::validitytest::validityFile(before, checks, 0x09));
  TMain& window = readyWindow();
  window.ConvertBtn.click();
  ASSERT_EQ(window.LastClickResult(), ClickResult::Completed);
  EXPECT_FALSE(logged(window, "WARNING")) << ::testing::PrintToString(window.Memo1.lines());

  ASSERT_TRUE(fs::exists(old_ / "APPACC.VAL"));
  const engine::TableHeader after = engine::TableReader(platform::hostStorage(), old_ / "APPACC.DB").header();
  ASSERT_EQ(after.fields[static_cast<std::size_t>(reskeyno)].kind, engine::FieldKind::Long);
  const auto val = engine::validitytest::readValidity(fileBytes(old_ / "APPACC.VAL"));
  EXPECT_EQ(val.checks, checks);
  EXPECT_EQ(val.familyStamp, after.familyStamp);
  ASSERT_EQ(val.fields.size(), after.fields.size());
  for (std::size_t i = 0; i < after.fields.size(); ++i) {
    EXPECT_EQ(val.fields[i].name, after.fields[i].name);
    EXPECT_EQ(val.fields[i].kind, after.fields[i].kind);
  }
  EXPECT_TRUE(fs::exists(old_ / "APPACC.X02"));
  EXPECT_TRUE(fs::exists(old_ / "APPACC.Y02"));
}

// Checks the widened Reskeyno cannot keep (a lookup in a table whose key is
// still a short) drop the ledger's .VAL, and the log says so; its index on
// Reskeyno is kept.
TEST_F(LedgerColumnChangesTest, WhatTheChangesCannotKeepIsAWarningInTheLog) {
  ASSERT_TRUE(fs::exists(old_ / "APPACC.X02"));
  const engine::TableHeader before = ledgerHeader();
  writeValidity(engine::validitytest::validityFile(
      before, {{.field = fieldIndexOf(before, "Reskeyno"), .lookupTable = "APPRES.DB"}}, 0x09));
  TMain& window = readyWindow();
  window.ConvertBtn.click();
  ASSERT_EQ(window.LastClickResult(), ClickResult::Completed);
  const std::vector<std::string> lines = window.Memo1.lines();
  std::vector<std::string> warnings;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(warnings),
               [](const std::string& line) { return line.rfind("WARNING", 0) == 0; });
  EXPECT_EQ(warnings, std::vector<std::string>{"WARNING validity checks APPACC.VAL dropped: field \"Reskeyno\" "
                                               "changed its type and has a table lookup"});
  EXPECT_FALSE(fs::exists(old_ / "APPACC.VAL"));
  EXPECT_TRUE(fs::exists(old_ / "APPACC.X02"));
  EXPECT_TRUE(fs::exists(old_ / "APPACC.Y02"));
}

}  // namespace
}  // namespace dorven::app
