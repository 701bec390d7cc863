// The Windows host storage: it replaces a file in one step, keeps a file with
// the read-only attribute as it is, refuses a file another program holds open
// with words that say so, and reaches files by names of any letters, of any
// length and in any case.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/PlainFile_windows.h"
#include "platform/Storage.h"
#include "platform/Utf8Path.h"
#include "platform/testing/HeldFile_windows.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;

std::string readAll(Storage& storage, const fs::path& path) {
  const auto file = storage.openRead(path);
  std::string bytes(file->size(), '\0');
  file->readAt(0, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  return bytes;
}

void writeAll(Storage& storage, const fs::path& path, const std::string& bytes) {
  const auto file = storage.openWrite(path, OpenMode::CreateOrTruncate);
  file->writeAt(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  file->sync();
}

void setReadOnly(const fs::path& path) {
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
}

TEST(WindowsStorageTest, RenameReplacesAnExistingFile) {
  testing::ScratchFolder scratch;
  const fs::path table = scratch.file("APPRES.DB", "old table");
  const fs::path written = scratch.file("APPRES.DB.dvnew", "new table");
  hostStorage().rename(written, table);
  EXPECT_EQ(testing::contentOf(table), "new table");
  EXPECT_FALSE(fs::exists(written));
}

// Each change of a file with the read-only attribute is refused, saying so,
// and the file keeps its bytes.
TEST(WindowsStorageTest, AFileWithTheReadOnlyAttributeIsNotChanged) {
  Storage& storage = hostStorage();
  struct Case {
    const char* what;
    std::function<void(const fs::path& readOnly, const fs::path& other)> change;
  };
  const std::vector<Case> cases = {
      {"open existing", [&](const fs::path& ro, const fs::path&) { storage.openWrite(ro, OpenMode::Existing); }},
      {"open and empty", [&](const fs::path& ro, const fs::path&) { storage.openWrite(ro, OpenMode::CreateOrTruncate); }},
      {"rename of it", [&](const fs::path& ro, const fs::path& other) { storage.rename(ro, other.string() + ".moved"); }},
      {"rename onto it", [&](const fs::path& ro, const fs::path& other) { storage.rename(other, ro); }},
      {"delete", [&](const fs::path& ro, const fs::path&) { storage.remove(ro); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchFolder scratch;
    const fs::path table = scratch.file("APPRES.DB", "old");
    const fs::path other = scratch.file("NEW.DB", "new");
    setReadOnly(table);
    try {
      c.change(table, other);
      ADD_FAILURE() << "a read-only file was changed";
    } catch (const IoError& error) {
      EXPECT_NE(error.reason().find("the file is read-only"), std::string::npos) << error.what();
    }
    EXPECT_EQ(testing::contentOf(table), "old");
    EXPECT_EQ(testing::contentOf(other), "new");
    ::SetFileAttributesW(table.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Another program's open without sharing is waited out for a moment, then
// refused naming the file; the file stays as it was.
TEST(WindowsStorageTest, AFileAnotherProgramHoldsOpenIsRefusedSayingSo) {
  Storage& storage = hostStorage();
  testing::ScratchFolder scratch;
  const fs::path table = scratch.file("APPLED.DB", "ledger");
  const fs::path other = scratch.file("APPLED.DB.dvnew", "new ledger");
  const std::vector<std::pair<const char*, std::function<void()>>> uses = {
      {"open", [&] { storage.openRead(table); }},
      {"open for writing", [&] { storage.openWrite(table, OpenMode::Existing); }},
      {"rename onto it", [&] { storage.rename(other, table); }},
      {"delete", [&] { storage.remove(table); }},
  };
  {
    testing::HeldFile held(table);
    for (const auto& [what, use] : uses) {
      SCOPED_TRACE(what);
      try {
        use();
        ADD_FAILURE() << "a file held open by another program was used";
      } catch (const IoError& error) {
        EXPECT_NE(error.reason().find("another program has the file open"), std::string::npos) << error.what();
        EXPECT_EQ(error.path(), table) << error.what();
      }
    }
  }
  EXPECT_EQ(testing::contentOf(table), "ledger");
  EXPECT_EQ(testing::contentOf(other), "new ledger");
}

TEST(WindowsStorageTest, NamesOfAnyLettersAndLongPathsWork) {
  Storage& storage = hostStorage();
  testing::ScratchFolder scratch;
  const std::string name = "R\xC3\xA9sidence \xC3\x9C\xC3\xB1\xC3\xAF \xE5\xAE\xBF";  // Résidence Ünï 宿
  fs::path folder = scratch.path() / pathFromUtf8(name);
  storage.createFolder(folder);
  EXPECT_EQ(namesIn(storage, scratch.path()), std::vector<std::string>{name});

  // Well past the 260 characters of a classic Windows path.
  while (folder.native().size() < 400) {
    folder /= pathFromUtf8("Folder " + name);
    storage.createFolder(folder);
  }
  const fs::path table = folder / pathFromUtf8(name + ".DB");
  writeAll(storage, table, "table");
  EXPECT_EQ(readAll(storage, table), "table");
  const auto info = storage.examine(table, Links::DoNotFollow);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 5u);
  storage.rename(table, folder / "MOVED.DB");
  EXPECT_EQ(namesIn(storage, folder), std::vector<std::string>{"MOVED.DB"});
  storage.remove(folder / "MOVED.DB");
  EXPECT_FALSE(storage.exists(folder / "MOVED.DB"));
}

// Every path reaches Windows in the form without the 260-character limit.
TEST(WindowsStorageTest, PathsReachWindowsWithTheLongPathPrefix) {
  const struct {
    const wchar_t* given;
    const wchar_t* passed;
  } cases[] = {
      {LR"(C:\DORVENHA\APPRES.DB)", LR"(\\?\C:\DORVENHA\APPRES.DB)"},
      {L"C:/DORVENHA/./OLD/../APPRES.DB", LR"(\\?\C:\DORVENHA\APPRES.DB)"},
      {LR"(\\server\share\DORVENHA\APPRES.DB)", LR"(\\?\UNC\server\share\DORVENHA\APPRES.DB)"},
      {L"//server/share/DORVENHA", LR"(\\?\UNC\server\share\DORVENHA)"},
      {LR"(\\?\C:\DORVENHA)", LR"(\\?\C:\DORVENHA)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32Path(fs::path(c.given)), c.passed) << fs::path(c.given).string();
  }
  const std::wstring relative = win32Path(fs::path(L"APPRES.DB"));
  EXPECT_EQ(relative, LR"(\\?\)" + (fs::current_path() / L"APPRES.DB").wstring());
}

// A drive path reaches the file whatever the case of its names.
TEST(WindowsStorageTest, DrivePathsFindNamesWithoutRegardToCase) {
  testing::ScratchFolder scratch;
  scratch.file(fs::path("Dorvenha") / "AppRes.db", "residents");
  const DriveMap drives({{'C', scratch.path()}});
  EXPECT_EQ(readAll(hostStorage(), drives.hostPath("C:\\DORVENHA\\APPRES.DB")), "residents");
  EXPECT_EQ(readAll(hostStorage(), drives.hostPath("c:/dorvenha/appres.DB")), "residents");
}

}  // namespace
}  // namespace dorven::platform
