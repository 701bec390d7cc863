// The window reaches every file and folder through the storage of its
// environment: a disk that fails while the click looks at the folders (the
// engine's lock files, the run's locks, the target's listing) ends the click
// with the folder and the cause, and the old folder stays byte for byte as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/testing/MainFixture.h"
#include "platform/testing/FaultyStorage.h"
#include "platform/FolderLock.h"
#include "platform/Storage.h"
#include "platform/testing/FolderContents.h"
#include "sample/SampleFolder.h"
#include "templates/Schema.h"
#include "templates/TemplateWriter.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;
using testing::MainFixture;

class StorageFaultsTest : public MainFixture {
 protected:
  StorageFaultsTest() {
    for (const fs::path& folder : {templates_, old_})
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(), templates_);
    sample::writeSampleFolder(old_, {.residents = 5, .seed = 2});
  }

  // Everything the folder holds but the run lock's empty file.
  static std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    auto contents = platform::testing::folderContents(folder);
    contents.erase(platform::kFolderLockFileName);
    return contents;
  }
};

TEST_F(StorageFaultsTest, AFolderThatCannotBeLookedAtEndsTheClickSayingWhy) {
  scratch_.file("d/DATA/PARADOX.LCK", "");
  const std::string eio = "Input/output error";
  struct Case {
    const char* what;
    std::function<void(platform::FaultyStorage&)> spoil;
    ClickResult result;
    std::string event;
  };
  const std::vector<Case> cases = {
      {"the engine's lock file in the old folder",
       [&](platform::FaultyStorage& faulty) { faulty.failLooksAt(old_ / "PARADOX.LCK"); }, ClickResult::Refused,
       "message: Whether Dorvenhall is still using the data in D:\\DATA\\ cannot be told: D:\\DATA\\PARADOX.LCK: "
       "cannot open to look for locks: " +
           eio + " (" + (old_ / "PARADOX.LCK").string() + ")"},
      {"the run's lock file of the old folder",
       [&](platform::FaultyStorage& faulty) { faulty.failLooksAt(old_ / platform::kFolderLockFileName); },
       ClickResult::Refused,
       "message: The folder D:\\DATA\\ cannot be locked for the conversion: D:\\DATA\\DORVENCONV.LOCK: cannot open "
       "the lock file: " +
           eio + " (" + (old_ / platform::kFolderLockFileName).string() + ")"},
      {"the listing of the target", [&](platform::FaultyStorage& faulty) { faulty.failListsOf(d_ / "NEW"); },
       ClickResult::TargetNotReady,
       "message: The target folder D:\\NEW\\ could not be prepared: D:\\NEW: cannot read folder: " + eio + " (" +
           (d_ / "NEW").string() + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FaultyStorage faulty(platform::hostStorage());
    storage_ = &faulty;
    TMain& window = readyWindow();
    const auto before = contentsOf(old_);
    c.spoil(faulty);
    window.ConvertBtn.click();

    EXPECT_EQ(window.LastClickResult(), c.result);
    EXPECT_EQ(dialogs_.events, std::vector<std::string>{c.event});
    EXPECT_EQ(contentsOf(old_), before);
    main_.reset();  // before the storage it reads through goes
  }
}

}  // namespace
}  // namespace dorven::app
