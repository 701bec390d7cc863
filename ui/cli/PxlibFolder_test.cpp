// A version 2 folder whose tables pxlib wrote (their .MB files ending with a
// short block) converts exactly as the same data written by our engine:
// every version 4 table, and every old table as the run leaves it, the
// archive move included, whose appends into the archive table first pad its
// short .MB.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ui/cli/testing/ProgramRun.h"
#include "ui/cli/testing/PxlibFolder.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using testing::ProgramArea;
using testing::ProgramResult;
using testing::TableImage;

const std::vector<std::string> kMemoTables = {"APPRES.MB", "APPROOMS.MB", "Applett.MB", "ARCRES01.MB"};

std::string convertCommand(const std::string& folder) {
  return "convert --old " + folder + "/old --new " + folder + "/new --yes --archive-before 2015-01-01";
}

// The tables of two folders hold the same fields and records, table by table;
// returns the number of records compared.
std::size_t expectSameTables(const fs::path& expected, const fs::path& actual, const std::string& what) {
  std::vector<std::string> names = testing::tableNames(expected);
  EXPECT_EQ(testing::tableNames(actual), names) << what;
  std::size_t records = 0;
  for (const std::string& name : names) {
    const TableImage want = testing::readTable(expected / name);
    const TableImage got = testing::readTable(actual / name);
    EXPECT_EQ(got.fieldLines, want.fieldLines) << what << ": " << name;
    EXPECT_EQ(got.records.size(), want.records.size()) << what << ": " << name;
    for (std::size_t r = 0; r < std::min(got.records.size(), want.records.size()); ++r)
      if (got.records[r] != want.records[r]) {
        ADD_FAILURE() << what << ": " << name << " record " << r + 1 << " differs: "
                      << ::testing::PrintToString(got.records[r]) << " instead of "
                      << ::testing::PrintToString(want.records[r]);
        break;
      }
    records += want.records.size();
  }
  return records;
}

TEST(PxlibFolderTest, AFolderWrittenByPxlibConvertsAsTheSameDataWrittenByTheEngine) {
  ASSERT_TRUE(fs::is_directory(fs::path(DORVENCONV_CLI).parent_path() / "EMPTYFILES")) << "templates not built";
  ProgramArea area;
  // Seed 3: unkeyed tables, as pxlib writes them, and an archive table ARCRES01 that the move appends to.
  area.writeSample("sample", 60, 3);
  testing::rewriteFolder(area.path() / "sample", area.path() / "engine/old", testing::TableWriterKind::Engine);
  testing::rewriteFolder(area.path() / "sample", area.path() / "pxlib/old", testing::TableWriterKind::Pxlib);
  for (const std::string& mb : kMemoTables) {
    EXPECT_NE(fs::file_size(area.path() / "pxlib/old" / mb) % 4096, 0u) << mb << ": pxlib's last block should be short";
    EXPECT_EQ(fs::file_size(area.path() / "engine/old" / mb) % 4096, 0u) << mb;
  }
  const std::size_t oldRecords = expectSameTables(area.path() / "engine/old", area.path() / "pxlib/old", "before the runs");

  for (const char* folder : {"engine", "pxlib"}) {
    const ProgramResult run = area.run(convertCommand(folder));
    ASSERT_EQ(run.status, 0) << folder << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find("Finished Archiving/Deleting"), std::string::npos) << folder << ": nobody was archived";
    EXPECT_EQ(run.out.find("WARNING"), std::string::npos) << folder << "\n" << run.out;
  }

  const std::size_t newRecords = expectSameTables(area.path() / "engine/new", area.path() / "pxlib/new", "converted");
  expectSameTables(area.path() / "engine/old", area.path() / "pxlib/old", "old folders after the runs");
  EXPECT_EQ(fs::file_size(area.path() / "pxlib/old/ARCRES01.MB") % 4096, 0u) << "the archive table's .MB is not whole";
  EXPECT_GT(newRecords, 0u);
  std::cout << "compared " << testing::tableNames(area.path() / "engine/new").size() << " version 4 tables, "
            << newRecords << " records; " << oldRecords << " records in the version 2 tables\n";
}

}  // namespace
}  // namespace dorven::ui
