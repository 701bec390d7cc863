// One run at a time on a folder, and none while Dorvenhall has the data open:
// a run that finds either is refused at once, before any question, and
// leaves both folders as they were.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/ArchiveTableName.h"
#include "app/testing/MainFixture.h"
#include "engine/TableReader.h"
#include "platform/FolderLock.h"
#include "platform/Storage.h"
#include "platform/testing/ForwardingStorage.h"
#include "platform/testing/LockHolder.h"
#include "platform/testing/ScratchFolder.h"
#include "sample/SampleFolder.h"
#include "templates/Schema.h"
#include "templates/TemplateWriter.h"

namespace dorven::app {
namespace {

namespace fs = std::filesystem;
using platform::testing::contentOf;
using platform::testing::LockHolder;
using testing::FakeDialogs;
using testing::MainFixture;

// Every file of a folder and below with its bytes, but the empty lock files
// a refused run may leave where it took a lock before it was refused.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string content = entry.is_regular_file() ? contentOf(entry.path()) : "/";
    if (entry.path().filename() == platform::kFolderLockFileName && content.empty()) continue;
    files[entry.path().lexically_relative(folder).string()] = content;
  }
  return files;
}

constexpr const char* kInUse = "Another conversion is using the folder ";
constexpr const char* kWaitForIt = ": wait until it has finished, then try again";

class RunLockTest : public MainFixture {
 protected:
  RunLockTest() {
    for (const fs::path& folder : {templates_, old_})
      for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(), templates_);
    sample::writeSampleFolder(old_, {.residents = 5, .seed = 2});
  }

  // Another window of this process, ready to convert old into target.
  std::unique_ptr<TMain> anotherWindow(FakeDialogs& dialogs, const std::string& old, const std::string& target) {
    auto window = std::make_unique<TMain>(MainEnvironment{drives_, *storage_, clock_, dialogs, kProgram});
    window->FormCreate(FolderSetUp::Skip);
    for (CheckBox* box : {&window->CheckBox1, &window->CheckBox2, &window->CheckBox3}) box->setChecked(true);
    dialogs.folders = {old, target};
    window->ChooseFolder(window->DirectoryEdit1);
    window->ChooseFolder(window->DirectoryEdit2);
    dialogs.events.clear();
    return window;
  }

  // The result of a click refused before it changed anything: the message,
  // and the log's last line saying the same.
  static void expectRefused(const TMain& window, const FakeDialogs& dialogs, const std::string& message) {
    EXPECT_EQ(window.LastClickResult(), ClickResult::Refused);
    EXPECT_EQ(dialogs.events, std::vector<std::string>{"message: " + message});
    EXPECT_EQ(window.Memo1.lines().back(), "Not converted: " + message);
  }
};

// While a window's run holds its folders, another window of the same process
// is refused at once, whichever folder the two share; once the run has ended,
// the other window's run goes through.
TEST_F(RunLockTest, ASecondWindowWaitsForTheRunOnItsFolders) {
  sample::writeSampleFolder(d_ / "DATA2", {.residents = 3, .seed = 4});
  scratch_.folder("d/NEW2");
  struct Case {
    const char* what;
    const char* old;
    const char* target;
    const char* shared;
  };
  const Case cases[] = {
      {"the same old folder", "D:\\DATA", "D:\\NEW2", "D:\\DATA\\"},
      {"the same target", "D:\\DATA2", "D:\\NEW", "D:\\NEW\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main_.reset();
    TMain& first = readyWindow();
    FakeDialogs secondDialogs;
    const std::unique_ptr<TMain> second = anotherWindow(secondDialogs, c.old, c.target);
    bool clicked = false;
    dialogs_.onMessage = [&](const std::string&) {
      if (clicked) return;
      clicked = true;
      const auto before = filesOf(d_);
      second->ConvertBtn.click();
      expectRefused(*second, secondDialogs, kInUse + std::string(c.shared) + kWaitForIt);
      EXPECT_EQ(filesOf(d_), before);
    };
    first.ConvertBtn.click();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(first.LastClickResult(), ClickResult::Completed);

    secondDialogs.events.clear();
    second->ConvertBtn.click();
    EXPECT_EQ(second->LastClickResult(), ClickResult::Completed);
    dialogs_.onMessage = nullptr;
  }
}

// The host's files, with a hook before each operation that changes a folder
// (creating, renaming or deleting a file, syncing a folder): there a test
// holds a run, as a slow disk or a busy machine would, and acts meanwhile.
class HeldStorage final : public platform::testing::ForwardingStorage {
 public:
  explicit HeldStorage(std::function<void(int operation)> beforeChange) : beforeChange_(std::move(beforeChange)) {}

  std::unique_ptr<platform::WritableFile> openWrite(const fs::path& path, platform::OpenMode mode) override {
    if (mode != platform::OpenMode::Existing) change();
    return host().openWrite(path, mode);
  }
  void rename(const fs::path& from, const fs::path& to) override {
    change();
    host().rename(from, to);
  }
  void remove(const fs::path& path) override {
    change();
    host().remove(path);
  }
  void syncFolder(const fs::path& folder) override {
    change();
    host().syncFolder(folder);
  }

 private:
  static platform::Storage& host() { return platform::hostStorage(); }
  void change() { beforeChange_(++operations_); }

  std::function<void(int)> beforeChange_;
  int operations_ = 0;
};

// Every resident's KeyNo across APPRES and the archive tables of a folder.
std::multiset<std::int64_t> residentKeys(const fs::path& folder) {
  std::multiset<std::int64_t> keys;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "APPRES.DB" && !isArchiveTableName("ARCRES", name)) continue;
    const engine::TableReader table(platform::hostStorage(), entry.path());
    const int keyNo = *table.fieldIndex("KeyNo");
    for (engine::RecordCursor c = table.records(); c.next();) {
      const engine::Value key = table.value(c.record(), keyNo);
      keys.insert(std::holds_alternative<std::int64_t>(key) ? std::get<std::int64_t>(key)
                                                            : static_cast<std::int64_t>(std::get<double>(key)));
    }
  }
  return keys;
}

// A second window clicked while the first window's run, archiving, is held
// at one of its changes, from the recovery at its start through the archive
// move to the last step: the second is refused and changes nothing, the
// first finishes, and every resident is in the old folder exactly once; the
// second then converts on its own.
TEST_F(RunLockTest, ASecondRunStartedAnywhereInAnArchivingRunIsRefused) {
  scratch_.folder("d/NEW2");
  const std::multiset<std::int64_t> residents = residentKeys(old_);
  const auto archivingWindow = [&](TMain& window) {
    window.ArchiveCheckBox.setChecked(true);
    window.DateTimePicker2.setDate(Today(clock_));
  };

  // A first run on its own tells how many changes a run makes, and which of
  // them fall inside the archive move.
  int changes = 0;
  int moveStart = 0;
  int moveEnd = 0;
  {
    HeldStorage counting([&](int operation) { changes = operation; });
    TMain& window = readyWindow();
    window.Database1.setFileSystem(counting, std::shared_ptr<const platform::DriveMap>(std::shared_ptr<void>(), &drives_));
    archivingWindow(window);
    window.Memo1.setObserver([&] {
      const std::vector<std::string>& lines = window.Memo1.lines();
      if (lines.empty()) return;
      if (lines.back().starts_with("Started Archiving/Deleting")) moveStart = changes + 1;
      if (lines.back().starts_with("Finished Archiving/Deleting")) moveEnd = changes;
    });
    window.ConvertBtn.click();
    ASSERT_EQ(window.LastClickResult(), ClickResult::Completed);
    ASSERT_LT(moveStart, moveEnd) << "nobody was archived";
    main_.reset();
  }

  const std::vector<int> holds = {1, moveStart, (moveStart + moveEnd) / 2, moveEnd, (moveEnd + changes) / 2, changes};
  for (const int hold : holds) {
    SCOPED_TRACE("held at change " + std::to_string(hold) + " of " + std::to_string(changes));
    for (const char* folder : {"DATA", "NEW", "NEW2"}) {
      fs::remove_all(d_ / folder);
      scratch_.folder(fs::path("d") / folder);
    }
    sample::writeSampleFolder(old_, {.residents = 5, .seed = 2});
    ASSERT_EQ(residentKeys(old_), residents);
    FakeDialogs secondDialogs;
    std::unique_ptr<TMain> second;
    bool clicked = false;
    HeldStorage holding([&](int operation) {
      if (operation != hold) return;
      clicked = true;
      const auto before = filesOf(d_);
      second->ConvertBtn.click();
      expectRefused(*second, secondDialogs, kInUse + std::string("D:\\DATA\\") + kWaitForIt);
      EXPECT_EQ(filesOf(d_), before);
    });
    TMain& first = readyWindow();
    first.Database1.setFileSystem(holding, std::shared_ptr<const platform::DriveMap>(std::shared_ptr<void>(), &drives_));
    archivingWindow(first);
    second = anotherWindow(secondDialogs, "D:\\DATA", "D:\\NEW2");
    archivingWindow(*second);

    first.ConvertBtn.click();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(first.LastClickResult(), ClickResult::Completed);
    EXPECT_EQ(residentKeys(old_), residents);

    secondDialogs.events.clear();
    second->ConvertBtn.click();
    EXPECT_EQ(second->LastClickResult(), ClickResult::Completed);
    EXPECT_EQ(residentKeys(old_), residents);
    second.reset();
    main_.reset();
  }
}

// However a click ends, it lets go of both folders.
TEST_F(RunLockTest, EveryEndOfAClickLetsGoOfBothFolders) {
  struct Case {
    const char* what;
    std::function<void(TMain&)> prepare;
    ClickResult result;
  };
  const std::vector<Case> cases = {
      {"completed", [](TMain&) {}, ClickResult::Completed},
      {"declined", [&](TMain&) { dialogs_.answers = {false}; }, ClickResult::Declined},
      {"templates missing", [&](TMain& window) { window.RunSettings.EmptyFilesDir = "C:\\NOWHERE\\"; },
       ClickResult::TemplatesMissing},
      // A second folder answering to the old folder's name, made once the
      // run is past its checks, ends it while it copies the settings file.
      {"failed",
       [&](TMain& window) {
         window.Memo1.setObserver([&] {
           const std::vector<std::string>& lines = window.Memo1.lines();
           if (!lines.empty() && lines.back().starts_with("Started Copying Source Files")) scratch_.folder("d/data");
         });
       },
       ClickResult::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main_.reset();
    fs::remove_all(d_ / "NEW");
    dialogs_.onConfirm = nullptr;
    TMain& window = readyWindow();
    c.prepare(window);
    window.ConvertBtn.click();
    EXPECT_EQ(window.LastClickResult(), c.result);
    fs::remove_all(d_ / "data");
    dialogs_.onConfirm = nullptr;
    for (const char* folder : {"D:\\DATA\\", "D:\\NEW\\"}) {
      SCOPED_TRACE(folder);
      EXPECT_NO_THROW((platform::FolderLock(platform::hostStorage(), drives_, folder)));
    }
  }
}

// A folder in which the lock file cannot be made (here its name is taken by
// a folder; a folder the user may not write to is refused the same way) is
// refused before any question, changing nothing.
TEST_F(RunLockTest, AFolderThatCannotBeLockedIsRefusedUntouched) {
  for (const char* folder : {"DATA", "NEW"}) {
    SCOPED_TRACE(folder);
    main_.reset();
    fs::remove_all(d_ / "DATA/DORVENCONV.LOCK");
    fs::remove_all(d_ / "NEW");
    scratch_.file(std::string("d/") + folder + "/DORVENCONV.LOCK/x");
    scratch_.file("d/NEW/MINE.DB", "mine");
    TMain& window = readyWindow();
    const auto before = filesOf(d_);
    window.ConvertBtn.click();
    const std::string drivePath = "D:\\" + std::string(folder) + "\\";
    const std::string message = "The folder " + drivePath + " cannot be locked for the conversion: " + drivePath +
                                "DORVENCONV.LOCK: cannot open the lock file: Is a directory (" +
                                (d_ / folder / "DORVENCONV.LOCK").string() + ")";
    expectRefused(window, dialogs_, message);
    EXPECT_EQ(filesOf(d_), before);
  }
}

// Dorvenhall holds record locks on the engine's lock files while it has the
// data open; a lock file nobody holds is what a closed Dorvenhall leaves.
TEST_F(RunLockTest, DorvenhallUsingTheDataRefusesTheRun) {
  struct Case {
    const char* file;
    short lockType;  // F_UNLCK: nobody holds it
    ClickResult result;
  };
  const Case cases[] = {
      {"PARADOX.LCK", F_WRLCK, ClickResult::Refused},
      {"pdoxusrs.lck", F_RDLCK, ClickResult::Refused},
      {"PDOXUSRS.LCK", F_UNLCK, ClickResult::Completed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    main_.reset();
    for (const char* name : {"PARADOX.LCK", "pdoxusrs.lck", "PDOXUSRS.LCK"}) fs::remove(old_ / name);
    const fs::path lockFile = scratch_.file(std::string("d/DATA/") + c.file, "engine");
    std::optional<LockHolder> dorvenhall;
    if (c.lockType != F_UNLCK)
      dorvenhall.emplace([&](const std::function<void()>& hold) {
        const int fd = ::open(lockFile.c_str(), O_RDWR);
        platform::testing::lockRecord(fd, c.lockType, 0, 0);
        hold();
      });
    TMain& window = readyWindow();
    const auto before = filesOf(d_);
    window.ConvertBtn.click();
    EXPECT_EQ(window.LastClickResult(), c.result);
    if (c.result == ClickResult::Refused) {
      expectRefused(window, dialogs_,
                    "Dorvenhall is still using the data in D:\\DATA\\ (" + std::string(c.file) +
                        " is locked): please close down Dorvenhall on every computer, then try again");
      EXPECT_EQ(filesOf(d_), before);
    }
    EXPECT_EQ(contentOf(lockFile), "engine");
  }
}

// An engine lock file that cannot be looked into leaves the question open:
// the run does not go on as if Dorvenhall were closed.
TEST_F(RunLockTest, AnEngineLockFileThatCannotBeExaminedRefusesTheRun) {
  fs::create_symlink(scratch_.file("elsewhere", "engine"), old_ / "PARADOX.LCK");
  TMain& window = readyWindow();
  const auto before = filesOf(d_);
  window.ConvertBtn.click();
  expectRefused(window, dialogs_,
                "Whether Dorvenhall is still using the data in D:\\DATA\\ cannot be told: D:\\DATA\\PARADOX.LCK: "
                "cannot open to look for locks: Too many levels of symbolic links (" +
                    (old_ / "PARADOX.LCK").string() + ")");
  EXPECT_EQ(filesOf(d_), before);
}

}  // namespace
}  // namespace dorven::app
