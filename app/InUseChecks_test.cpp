// The checks a click makes before anything changes that other programs could
// defeat: a table the run changes held open by another program, and a target
// folder the user may not write to. Each refuses the run with its message,
// before the run's locks, so that both folders stay byte for byte as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/testing/MainFixture.h"
#include "platform/FolderIdentity.h"
#include "platform/NameCase.h"
#include "platform/testing/FolderContents.h"
#include "platform/testing/ForwardingStorage.h"
#include "sample/SampleFolder.h"
#include "templates/Schema.h"
#include "templates/TemplateWriter.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;
using platform::testing::folderContents;

// Another program that has the named files open so that nobody else may have
// them, as Windows share modes allow (POSIX has none); notes what was asked.
class HoldingStorage final : public platform::testing::ForwardingStorage {
 public:
  bool heldOpenByAnother(const fs::path& file) override {
    asked.push_back(file.filename().string());
    for (const std::string& name : held)
      if (platform::sameNameIgnoringCase(file.filename().string(), name)) return true;
    return ForwardingStorage::heldOpenByAnother(file);
  }

  std::vector<std::string> held;
  std::vector<std::string> asked;
};

// A folder in which the user may not create files, as C:\PROGRAM FILES\ is
// for a standard user on Windows: any probe file created there is refused.
class NoWriteStorage final : public platform::testing::ForwardingStorage {
 public:
  explicit NoWriteStorage(fs::path folder) : folder_(std::move(folder)) {}
  std::unique_ptr<platform::WritableFile> openWrite(const fs::path& path, platform::OpenMode mode) override {
    if (path.parent_path() == folder_ && path.filename().string().starts_with(platform::kProbeFilePrefix))
      throw platform::IoError(path, "open for writing failed: Permission denied",
                              std::make_error_code(std::errc::permission_denied));
    return ForwardingStorage::openWrite(path, mode);
  }

 private:
  fs::path folder_;
};

class InUseChecksTest : public testing::MainFixture {
 protected:
  InUseChecksTest() {
    for (const fs::path& folder : {templates_, old_})
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(), templates_);
    sample::writeSampleFolder(old_, {.residents = 5, .seed = 2});
  }

  fs::path newDir() const { return d_ / "NEW"; }

  // Clicks, and expects the refusal shown and logged and nothing changed.
  void expectRefused(TMain& window, const std::string& message) {
    const auto oldBefore = folderContents(old_);
    window.ConvertBtn.click();
    EXPECT_EQ(window.LastClickResult(), ClickResult::Refused);
    EXPECT_EQ(dialogs_.eventsStartingWith("message: "), std::vector<std::string>{message});
    EXPECT_TRUE(dialogs_.eventsStartingWith("confirm: ").empty());
    EXPECT_EQ(window.Memo1.lines(), (std::vector<std::string>{"LOG", "Not converted: " + message}));
    EXPECT_EQ(folderContents(old_), oldBefore);
    EXPECT_TRUE(fs::is_empty(newDir()));
  }
};

TEST_F(InUseChecksTest, ATableTheRunChangesHeldOpenByAnotherProgramRefusesTheRun) {
  struct Case {
    const char* what;
    const char* held;
    const char* extraFile;  // put in the old folder first, when not empty
    bool archiving;
  };
  const Case cases[] = {
      {"the ledger", "APPACC.DB", "", false},
      {"an index of the ledger", "APPACC.X09", "APPACC.X09", false},
      {"the engine's lock file", "PDOXUSRS.LCK", "PDOXUSRS.LCK", false},
      {"the residents, when archiving", "APPRES.DB", "", true},
      {"an archive table, when archiving", "ARCRES07.DB", "ARCRES07.DB", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(newDir());
    main_.reset();
    if (*c.extraFile != '\0') scratch_.file(fs::path("d/DATA") / c.extraFile);
    HoldingStorage holding;
    holding.held = {c.held};
    storage_ = &holding;
    TMain& window = readyWindow();
    window.ArchiveCheckBox.setChecked(c.archiving);
    expectRefused(window, std::string("D:\\DATA\\") + c.held +
                              " is in use by another program: please close down Dorvenhall on every computer (and "
                              "any other program that has the file open), then try again");
    main_.reset();
    storage_ = &platform::hostStorage();
    if (*c.extraFile != '\0') fs::remove(old_ / c.extraFile);
  }
}

// The residents change only when the run archives, and a side table is only
// read: another program may hold those open meanwhile.
TEST_F(InUseChecksTest, TablesTheRunOnlyReadsMayBeHeldOpen) {
  HoldingStorage holding;
  holding.held = {"APPRES.DB", "APPNOK.DB"};
  storage_ = &holding;
  TMain& window = readyWindow();
  window.ConvertBtn.click();
  EXPECT_EQ(window.LastClickResult(), ClickResult::Completed) << ::testing::PrintToString(window.Memo1.lines());
  EXPECT_NE(std::find(holding.asked.begin(), holding.asked.end(), "APPACC.DB"), holding.asked.end());
  main_.reset();  // before the storage it uses
}

TEST_F(InUseChecksTest, ATargetTheUserMayNotWriteToRefusesTheRun) {
  NoWriteStorage noWrite(newDir());
  storage_ = &noWrite;
  TMain& window = readyWindow();
  expectRefused(window,
                "The folder D:\\NEW\\ cannot be written to (creating a probe file failed: Permission denied): run the "
                "conversion as administrator, or choose another folder for the converted data");
  main_.reset();  // before the storage it uses
}

}  // namespace
}  // namespace dorven::app
