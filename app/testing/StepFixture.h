#pragma once
// For tests of the conversion steps: a main window over scratch drives, with
// the real version 4 templates in its template folder
// (C:\PROGS\CONV\EMPTYFILES), version 2 tables that the test writes into
// D:\DATA in the built-in layouts, and the target folder D:\NEW.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/Mainmenu.h"
#include "app/testing/FakeDialogs.h"
#include "engine/TableReader.h"
#include "engine/Value.h"
#include "platform/DriveMap.h"
#include "platform/Storage.h"
#include "platform/testing/ScratchFolder.h"
#include "sample/OldTable.h"
#include "sample/SampleDates.h"
#include "templates/Schema.h"
#include "templates/TemplateWriter.h"

namespace dorven::app::testing {

// A record given by field name (any case); fields left out are null.
using OldRecord = std::map<std::string, engine::Value>;

class StepFixture : public ::testing::Test {
 protected:
  StepFixture()
      : c_(scratch_.folder("c")),
        d_(scratch_.folder("d")),
        drives_({{'C', c_}, {'D', d_}}),
        clock_({{2016, 5, 10}, {14, 3, 27}}) {
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(),
                              scratch_.folder("c/PROGS/CONV/EMPTYFILES"));
    old_ = scratch_.folder("d/DATA");
    new_ = scratch_.folder("d/NEW");
  }

  // Writes the version 2 table `name` (its built-in layout) into D:\DATA.
  void writeOldTable(const std::string& name, const std::vector<OldRecord>& records,
                     const sample::TableFormat& format = {}) {
    writeTable(old_, templates::builtInSchema().table(2, name), records, format);
  }

  // The residents' layout as an archive table has it: KeyNo a plain long, no key.
  static templates::TableLayout archiveLayout(const std::string& name) {
    templates::TableLayout layout = templates::builtInSchema().table(2, "APPRES");
    layout.name = name;
    layout.keyFields = 0;
    layout.fields[static_cast<std::size_t>(layout.fieldIndex("KeyNo"))].kind = engine::FieldKind::Long;
    return layout;
  }
  // Writes the archive table `name` into D:\DATA.
  void writeArchive(const std::string& name, const std::vector<OldRecord>& records) {
    writeTable(old_, archiveLayout(name), records);
  }

  // Writes a table of any layout, e.g. an archive table (the residents'
  // layout under another name, unkeyed).
  static void writeTable(const std::filesystem::path& folder, const templates::TableLayout& layout,
                         const std::vector<OldRecord>& records, const sample::TableFormat& format = {}) {
    sample::OldTable table(folder, layout, format, records.size());
    for (const OldRecord& given : records) {
      auto record = table.blankRecord();
      for (const auto& [field, value] : given) table.set(record, field, value);
      table.append(std::move(record));
    }
    table.close(1'450'000'000);
  }

  // The window as the run has it just before its first step: both folders
  // chosen, the target prepared from the templates, both databases connected
  // and the run's settings taken from the controls. Set the controls first
  // (dates, debit choice, check boxes) through window().
  app::TMain& window() {
    if (!main_) {
      main_ = std::make_unique<app::TMain>(
          app::MainEnvironment{drives_, platform::hostStorage(), clock_, dialogs_, kProgram});
      main_->FormCreate(app::FolderSetUp::Skip);
      main_->DateTimePicker1.setDate(EncodeDate(2016, 3, 15));
    }
    return *main_;
  }
  app::TMain& preparedWindow() {
    app::TMain& main = window();
    for (app::CheckBox* box : {&main.CheckBox1, &main.CheckBox2, &main.CheckBox3}) box->setChecked(true);
    dialogs_.folders = {"D:\\DATA", "D:\\NEW"};
    main.ChooseFolder(main.DirectoryEdit1);
    main.ChooseFolder(main.DirectoryEdit2);
    EXPECT_TRUE(main.CopyFilesConnectDatabase2()) << ::testing::PrintToString(main.Memo1.lines());
    main.SetNewLedgerStartDate();
    dialogs_.events.clear();
    return main;
  }

  // Every record of a table file, values in field order, in table order.
  static std::vector<std::vector<engine::Value>> readRecords(const std::filesystem::path& file) {
    engine::TableReader table(platform::hostStorage(), file);
    std::vector<std::vector<engine::Value>> rows;
    auto cursor = table.records();
    while (cursor.next()) {
      std::vector<engine::Value> row;
      for (int field = 0; field < static_cast<int>(table.header().fields.size()); ++field)
        row.push_back(table.value(cursor.record(), field));
      rows.push_back(std::move(row));
    }
    return rows;
  }
  std::vector<std::vector<engine::Value>> newRecords(const std::string& fileName) const {
    return readRecords(new_ / fileName);
  }
  std::vector<std::vector<engine::Value>> oldRecords(const std::string& fileName) const {
    return readRecords(old_ / fileName);
  }

  // An engine date value (day 1 = 0001-01-01).
  static engine::Value day(int year, int month, int dayOfMonth) { return sample::dayOf(year, month, dayOfMonth); }

  static constexpr const char* kProgram = "C:\\PROGS\\CONV\\dorvenconv.exe";

  platform::testing::ScratchFolder scratch_;
  std::filesystem::path c_;
  std::filesystem::path d_;
  std::filesystem::path old_;
  std::filesystem::path new_;
  platform::DriveMap drives_;
  app::testing::FixedClock clock_;
  app::testing::FakeDialogs dialogs_;
  std::unique_ptr<app::TMain> main_;
};

}  // namespace dorven::app::testing
