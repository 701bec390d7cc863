// Which files of a target are tables or their companions, and the words the
// user gets about the others: the deletion question and the report's section.

#include "app/TargetFolderContents.h"

#include <gtest/gtest.h>

namespace dorven::app {
namespace {

// Only names are judged; no file is made. A leading dot decides before the extension is looked at,
// so .DB and .hidden.px are other files. The extension starts after the last dot, so
// APPRES.DB.dvnew counts as dvnew, and it must match whole, so DBX is not DB. An index needs two
// characters after the X: X05 passes, X5 does not.
TEST(TargetFolderContentsTest, TablesTheirCompanionsAndTheConversionsOwnFilesAreToldFromOtherFiles) {
  const struct {
    const char* name;
    bool tableOrCompanion;
  } cases[] = {
      {"APPRES.DB", true},       {"appres.mb", true},        {"Appres.Px", true},
      {"APPRES.X05", true},      {"APPRES.Y0A", true},       {"APPRES.XG0", true},
      {"APPRES.yg1", true},      {"APPACC.VAL", true},       {"APPRES.TV", true},
      {"APPRES.TVF", true},      {"APPRES.FAM", true},       {"PARADOX.LCK", true},
      {"PDOXUSRS.NET", true},    {"dorvenp.ini", true},      {"DORVENCONV.LOCK", true},
      {"dorvenconv-report.txt", true}, {"dorvenconv-probe-4711-5eed", true}, {"APPRES.dvjournal", true}, {"ARCHIVING.dvplan", true}, {"DORVENP.INI.tmp", true},
      {"letter.doc", false},     {".hidden", false},         {".DB", false},
      {".hidden.px", false},     {"README", false},          {"APPRES.DB.dvnew", true},
      {"APPRES.X5", false},      {"APPRES.XYZ", false},      {"OTHER.INI", false},
      {"report.txt", false},     {"APPRES.DBX", false},
  };
  // The name is added to the failure text because the rows share one line of code.
  for (const auto& c : cases) EXPECT_EQ(IsTableOrCompanionFile(c.name), c.tableOrCompanion) << c.name;
}

TEST(TargetFolderContentsTest, TheDeletionQuestionNamesTheFolderAndUpToThreeOtherFiles) {
  const std::string start =
      "Any existing files in the destination folder will be deleted\r"
      "and replaced by new Dorvenhall files.\r"
      "Folder: D:\\NEW\\\r";
  // The rows sit around the limit of three names: exactly three are listed without dots, a fourth
  // turns into ", ...", and with eleven the number still counts them all.
  const struct {
    std::vector<std::string> others;
    const char* line;
  } cases[] = {
      {{}, ""},
      {{"letter.doc"}, "It also holds 1 other files: letter.doc\r"},
      {{".hidden", "letter.doc", "notes.txt"}, "It also holds 3 other files: .hidden, letter.doc, notes.txt\r"},
      {{"a", "b", "c", "d"}, "It also holds 4 other files: a, b, c, ...\r"},
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, "It also holds 11 other files: a, b, c, ...\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.others.size());
    // With no other files the extra line vanishes altogether, so the question follows the folder
    // line directly.
    EXPECT_EQ(DeletionQuestion("D:\\NEW\\", c.others), start + c.line + "Are you sure ?");
  }
}

TEST(TargetFolderContentsTest, TheReportNamesEachDeletedFileOnALineOfItsOwn) {
  // An empty list gives no heading either, so the section can be appended to a report without a
  // test.
  EXPECT_EQ(DeletedFilesReportSection({}), "");
  // Report lines end in carriage return and line feed, unlike the question, whose lines end in a
  // carriage return alone.
  EXPECT_EQ(DeletedFilesReportSection({".hidden", "letter.doc"}),
            "\r\nDeleted from the target folder before the conversion (not tables)\r\n  .hidden\r\n  letter.doc\r\n");
  EXPECT_EQ(DeletedFileLogLine("letter.doc"), "Deleted from the target folder: letter.doc");
}

}  // namespace
}  // namespace dorven::app
