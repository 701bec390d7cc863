// Entries of the old folder that only look like what the run expects: copies
// and near names of archive tables, and tables or a settings file that are
// links, second names, folders or FIFOs. The built program over a sample
// folder with archiving ticked; the old folder must keep every byte it does
// not change on purpose, and the user must be told which file is wrong.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/FolderLock.h"
#include "platform/testing/NotPlainEntries.h"
#include "ui/cli/testing/OldDataCheck.h"
#include "ui/cli/testing/ProgramRun.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using platform::testing::contentOf;
using testing::ProgramArea;
using testing::ProgramResult;

const char* const kConvert = "convert --old run/old --new run/new --yes --archive-before 2015-01-01";

class OldFolderEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(fs::path(DORVENCONV_CLI).parent_path() / "EMPTYFILES")) << "templates not built";
    area_.writeSample("pristine", 12, 3);  // odd seed: with ARCRES01
    fresh();
  }

  void fresh() {
    area_.copyFolder("pristine", "run/old");
    fs::remove_all(area_.path() / "run/new");
    fs::remove_all(area_.path() / "elsewhere");
    fs::create_directories(area_.path() / "elsewhere");
  }

  fs::path old() const { return area_.path() / "run/old"; }
  fs::path pristine() const { return area_.path() / "pristine"; }
  fs::path elsewhere() const { return area_.path() / "elsewhere"; }

  // Every entry of the old folder with its bytes, or its kind where it has none.
  std::map<std::string, std::string> oldFolderImage() const {
    std::map<std::string, std::string> image;
    for (const auto& entry : fs::directory_iterator(old())) {
      const fs::file_status status = fs::symlink_status(entry.path());
      const std::string name = entry.path().filename().string();
      // The run's lock file is the one thing every run leaves.
      if (name == platform::kFolderLockFileName) continue;
      if (fs::is_symlink(status))
        image[name] = "link to " + fs::read_symlink(entry.path()).string();
      else if (fs::is_regular_file(status))
        image[name] = contentOf(entry.path()) + " links " + std::to_string(fs::hard_link_count(entry.path()));
      else
        image[name] = "kind " + std::to_string(static_cast<int>(status.type()));
    }
    return image;
  }

  ProgramArea area_;
};

// Copies of an archive table beside it (ARCRES01bak.DB, ARCRES1.DB,
// ARCRES01.DB.bak) are not appended to by the archiving, not converted by the
// residents step and not counted by the reconciliation; the true ARCRES01
// receives the archived residents.
TEST_F(OldFolderEntriesTest, NearNamedArchiveTablesAreNeitherWrittenNorReadNorCounted) {
  const std::vector<std::string> nearNames = {"ARCRES01bak.DB", "ARCRES1.DB", "ARCRES01.DB.bak", "ARCRES07x.DB"};
  for (const std::string& name : nearNames) fs::copy_file(old() / "ARCRES01.DB", old() / name);
  const std::size_t archivedBefore = testing::readTable(old() / "ARCRES01.DB").records.size();

  const ProgramResult result = area_.run(kConvert);

  ASSERT_EQ(result.status, 0) << result.out << result.err;
  for (const std::string& name : nearNames)
    EXPECT_EQ(contentOf(old() / name), contentOf(pristine() / "ARCRES01.DB")) << name;
  const std::size_t archivedAfter = testing::readTable(old() / "ARCRES01.DB").records.size();
  EXPECT_GT(archivedAfter, archivedBefore);
  EXPECT_EQ(testing::readTable(area_.path() / "run/new/ARCRES01.DB").records.size(), archivedAfter);
  const std::string report = contentOf(area_.path() / "run/new/dorvenconv-report.txt");
  for (const std::string& name : nearNames) {
    EXPECT_EQ(report.find(name), std::string::npos) << name << " in the report:\n" << report;
    EXPECT_EQ(result.out.find(name), std::string::npos) << name << " in the log:\n" << result.out;
  }
  EXPECT_EQ(result.out.find("WARNING"), std::string::npos) << result.out;
}

// A table or blob file that is a link, a second name or a FIFO: the run is
// refused before any change, naming it (a FIFO no longer makes it wait for
// ever); the file behind the link
// keeps every byte and the link stays a link.
TEST_F(OldFolderEntriesTest, ATableThatIsNotAPlainFileRefusesTheRunNamingIt) {
  struct Case {
    const char* what;
    const char* file;
    const char* table;  // the table the file belongs to
    const char* kind;
    std::function<void(const fs::path& at, const fs::path& real)> make;
  };
  const std::vector<Case> cases = {
      {"rooms table a link to a copy", "APPROOMS.DB", "APPROOMS.DB", "a symbolic link",
       [](const fs::path& at, const fs::path& real) { fs::create_symlink(real, at); }},
      {"rooms blobs a FIFO", "APPROOMS.MB", "APPROOMS.DB", "a FIFO",
       [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
      {"ledger a second name of a copy", "APPACC.DB", "APPACC.DB", "a file with 2 hard links",
       [](const fs::path& at, const fs::path& real) { fs::create_hard_link(real, at); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    const fs::path real = elsewhere() / c.file;
    fs::copy_file(old() / c.file, real);
    fs::remove(old() / c.file);
    c.make(old() / c.file, real);
    const std::map<std::string, std::string> before = oldFolderImage();

    const ProgramResult result = area_.run(kConvert);

    EXPECT_EQ(result.status, 3) << result.out << result.err;
    const std::string refusal = (old() / c.file).string() + ": not a plain file (" + c.kind + ")";
    EXPECT_NE(result.out.find("Not converted: " + refusal + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Started Adding CTax"), std::string::npos) << result.out;
    EXPECT_EQ(contentOf(real), contentOf(pristine() / c.file));
    EXPECT_EQ(oldFolderImage().at(c.file), before.at(c.file));
    testing::expectOldDataWhole(pristine(), old(), c.what, {c.table});
  }
}

// The old folder's settings file that is there but cannot be read as a plain
// file: the run is refused before any change, naming the file, and the old
// folder keeps every byte.
TEST_F(OldFolderEntriesTest, AnUnreadableSettingsFileRefusesTheRunBeforeAnyChange) {
  for (const platform::testing::NotPlainEntry& entry : platform::testing::notPlainEntries()) {
    SCOPED_TRACE(entry.what);
    fresh();
    const fs::path real = elsewhere() / "DORVENP.INI";
    fs::copy_file(old() / "DORVENP.INI", real);
    fs::remove(old() / "DORVENP.INI");
    ASSERT_TRUE(entry.make(old() / "DORVENP.INI", real));
    const std::map<std::string, std::string> before = oldFolderImage();

    const ProgramResult result = area_.run(kConvert);

    EXPECT_EQ(result.status, 3) << result.out << result.err;
    const std::string refusal = "the settings file of the old data cannot be read: " +
                                (old() / "DORVENP.INI").string() + ": not a plain file (" + entry.kind + ")";
    EXPECT_NE(result.out.find("Not converted: " + refusal + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(oldFolderImage(), before);
    EXPECT_EQ(contentOf(real), contentOf(pristine() / "DORVENP.INI"));
  }
}

}  // namespace
}  // namespace dorven::ui
