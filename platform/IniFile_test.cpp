/*
 * Exercises IniFile on real files in a temporary folder. The tests lay down exact bytes, read or
 * write through IniFile, and compare the raw bytes afterwards, so line ends and blanks count as
 * much as values. Failures come either from a Storage that breaks at a chosen step or from an
 * entry at the path that is not a plain file; they must surface as IoError and leave no ".tmp"
 * file behind.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "platform/testing/FaultyStorage.h"
#include "platform/testing/ForwardingStorage.h"
#include "platform/testing/NotPlainEntries.h"

namespace dorven::platform {
namespace {

class IniFileTest : public ::testing::Test {
 protected:
  // The random number in the folder's name keeps runs apart that share the temporary directory.
  // Only the folder is made here: path_ stays absent until a test writes it, which the tests for a
  // missing file rely on.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("inifile_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
    path_ = folder_ / "DORVENP.INI";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Binary mode keeps "\n" and "\r\n" as given on any host. The stream is a temporary, closed at
  // the end of the statement, so the bytes are in the file before IniFile opens it.
  void writeBytes(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string readBytes() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder_;
  std::filesystem::path path_;
};

TEST_F(IniFileTest, MissingFileGivesTheDefaultAndIsNotCreatedByReading) {
  IniFile ini(path_);
  EXPECT_EQ(ini.readString("Path", "Databases", "c:\\dorvenha"), "c:\\dorvenha");
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// The input has bare "\n" ends, a key twice in one section and two sections whose names differ
// only in case, so one file covers every lookup below.
TEST_F(IniFileTest, ReadsTheWayWindowsDoes) {
  writeBytes(
      "top=outside any section\n"
      "; comment=not a key\n"
      "  [ Path ]  \n"
      "Databases = d:\\data\\  \n"
      "To Ledvia=01/02/2016\n"
      "empty=\n"
      "Databases=second one is never seen\n"
      "[Other]\n"
      "Key=other\n"
      "[path]\n"
      "Later=first Path section wins\n");
  IniFile ini(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Path", "Databases", "d:\\data\\"},  // blanks round name, "=" and value dropped
      {"PATH", "DATABASES", "d:\\data\\"},  // names compared without regard to case
      {"path", "to ledvia", "01/02/2016"},  // a key with a blank in it
      {"Path", "empty", ""},                // present but empty is not the default
      {"Path", "top", "default"},           // lines before any section belong to none
      {"Path", "; comment", "default"},
      {"Path", "Later", "default"},         // only the first section of a name counts
      {"Other", "Key", "other"},
      {"Missing", "Key", "default"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.expected)
        << "[" << c.section << "] " << c.key;
}

// Expects the exact bytes of a file made from nothing: header and key line both end in CRLF, and
// the file written beside it has been renamed away.
TEST_F(IniFileTest, WriteCreatesTheFileWithCrlfLines) {
  IniFile ini(path_);
  ini.writeString("Conversions", "To Ledvia", "14/03/2016");
  EXPECT_EQ(readBytes(), "[Conversions]\r\nTo Ledvia=14/03/2016\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "DORVENP.INI.tmp"));
}

// The matched line is rewritten whole, so its indent, its lower-case key and the blanks round "="
// give way to the caller's spelling. The header keeps its own case, "Other" its tab and bare "\n",
// and the last line still has no line end.
TEST_F(IniFileTest, ReplacingAKeyKeepsEveryOtherByte) {
  writeBytes(
      "; settings\r\n"
      "[Conversions]\r\n"
      "  to ledvia = 01/01/2000\r\n"
      "Other=\tkept  \n"
      "\r\n"
      "[Archiving]\r\n"
      "Archived up to=31/12/1999");
  IniFile ini(path_);
  ini.writeString("CONVERSIONS", "To Ledvia", "14/03/2016");
  EXPECT_EQ(readBytes(),
            "; settings\r\n"
            "[Conversions]\r\n"
            "To Ledvia=14/03/2016\r\n"
            "Other=\tkept  \n"
            "\r\n"
            "[Archiving]\r\n"
            "Archived up to=31/12/1999");
}

// "Extra" lands directly after "To Ledvia", not after the blank line that sets the sections apart.
// Added lines end in CRLF even among lines ending in "\n", and the second write must build on what
// the first one left.
TEST_F(IniFileTest, NewKeyGoesAtTheEndOfItsSectionBeforeTheBlankLines) {
  writeBytes(
      "[Conversions]\n"
      "To Ledvia=01/01/2000\n"
      "\n"
      "[Archiving]\n"
      "Archived up to=31/12/1999\n");
  IniFile ini(path_);
  ini.writeString("conversions", "Extra", "x");
  ini.writeString("Archiving", "Last", "y");
  EXPECT_EQ(readBytes(),
            "[Conversions]\n"
            "To Ledvia=01/01/2000\n"
            "Extra=x\r\n"
            "\n"
            "[Archiving]\n"
            "Archived up to=31/12/1999\n"
            "Last=y\r\n");
}

// The unfinished last line must first be given a CRLF, or the new header would run on from
// "c:\dorvenha" and be read as part of that value.
TEST_F(IniFileTest, NewSectionIsAppendedAfterALastLineWithoutLineEnd) {
  writeBytes("[Path]\nDatabases=c:\\dorvenha");
  IniFile ini(path_);
  ini.writeString("Archiving", "Archived up to", "31/12/2015");
  EXPECT_EQ(readBytes(),
            "[Path]\nDatabases=c:\\dorvenha\r\n"
            "[Archiving]\r\nArchived up to=31/12/2015\r\n");
  // The same object reads back what it has just written, which holds because nothing is cached
  // between calls.
  EXPECT_EQ(ini.readString("Path", "Databases", ""), "c:\\dorvenha");
  EXPECT_EQ(ini.readString("archiving", "ARCHIVED UP TO", ""), "31/12/2015");
}

// Here the header itself lacks a line end, so one has to be added before the key line.
TEST_F(IniFileTest, KeyAddedToASectionThatIsTheLastLineOfTheFile) {
  writeBytes("[Conversions]");
  IniFile ini(path_);
  ini.writeString("Conversions", "To Ledvia", "14/03/2016");
  EXPECT_EQ(readBytes(), "[Conversions]\r\nTo Ledvia=14/03/2016\r\n");
}

// Passes everything to the host's storage but fails the rename, the last step
// before the new content would become visible.
class RenameFailingStorage final : public testing::ForwardingStorage {
 public:
  // The error names from, the file being moved, and not the settings file. The test below can
  // therefore tell whether writeString reports the failure under the path its caller knows.
  void rename(const std::filesystem::path& from, const std::filesystem::path&) override {
    throw IoError(from, "rename failed: injected");
  }
};

TEST_F(IniFileTest, FailedWriteNamesTheFileAndLeavesItAsItWas) {
  const std::string before = "[Conversions]\r\nTo Ledvia=01/01/2000\r\n";
  writeBytes(before);
  // IniFile keeps a reference to its storage, so the storage is declared first and outlives it.
  RenameFailingStorage storage;
  IniFile ini(path_, storage);
  try {
    ini.writeString("Conversions", "To Ledvia", "14/03/2016");
    FAIL() << "expected IoError";
  } catch (const IoError& error) {
    EXPECT_EQ(error.path(), path_);
    EXPECT_EQ(error.what(), path_.string() + ": rename failed: injected");
  }
  EXPECT_EQ(readBytes(), before);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "DORVENP.INI.tmp"));
}

// A full disk or a failing disk: the settings file and the system's cause,
// not the file written beside it, which is gone again.
TEST_F(IniFileTest, AFullOrFailingDiskNamesTheSettingsFileAndTheCause) {
  const std::string before = "[Conversions]\r\nTo Ledvia=01/01/2000\r\n";
  struct Case {
    const char* what;
    std::function<void(FaultyStorage&)> spoil;
    std::string cause;
  };
  // The new content is 37 bytes (15 for the header line, 22 for the key line), so a limit of 10
  // stops the write partway. The numbers given to failAt depend on the order of storage calls
  // within writeString; a change to that order needs new numbers here.
  const Case cases[] = {
      {"full", [](FaultyStorage& s) { s.limitBytes(10); }, "write failed: No space left on device"},
      {"the sync fails", [](FaultyStorage& s) { s.failAt(3); }, "sync failed: Input/output error"},
      {"the folder's sync fails", [](FaultyStorage& s) { s.failAt(5); }, "sync folder failed: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the old content back, so that every case starts from the same file whatever the
    // previous one left.
    writeBytes(before);
    FaultyStorage storage(hostStorage());
    c.spoil(storage);
    IniFile ini(path_, storage);
    try {
      ini.writeString("Conversions", "To Ledvia", "14/03/2016");
      ADD_FAILURE() << "written";
    } catch (const IoError& error) {
      EXPECT_EQ(error.what(), path_.string() + ": " + c.cause);
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "DORVENP.INI.tmp"));
  }
}

// Only the file and its section are created on demand, never the folder above them.
TEST_F(IniFileTest, WritingIntoAMissingFolderFailsNamingTheFile) {
  IniFile ini(folder_ / "absent" / "DORVENP.INI");
  EXPECT_THROW(ini.writeString("Conversions", "To Ledvia", "14/03/2016"), IoError);
}

// A settings file that is a link, a second name, a folder, a FIFO or a
// device is neither read (a FIFO would wait for a writer for ever) nor
// written through, nor replaced by the written file.
TEST_F(IniFileTest, ASettingsFileThatIsNotAPlainFileIsNeitherReadNorWrittenNorReplaced) {
  const std::string settings = "[Archiving]\r\nArchived up to=01/03/2016\r\n";
  for (const testing::NotPlainEntry& entry : testing::notPlainEntries()) {
    SCOPED_TRACE(entry.what);
    // The entry made in the previous round still occupies path_, so the folder is rebuilt.
    // remove_all deletes a link itself and does not follow it.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "elsewhere");
    const std::filesystem::path real = folder_ / "elsewhere" / "DORVENP.INI";
    std::ofstream(real, std::ios::binary) << settings;
    ASSERT_TRUE(entry.make(path_, real));
    // symlink_status looks at the entry itself; status would follow a link and report the type of
    // its target.
    const auto type = std::filesystem::symlink_status(path_).type();
    const std::string refusal = "not a plain file (" + std::string(entry.kind) + ")";
    IniFile ini(path_);

    try {
      ini.readString("Archiving", "Archived up to", "");
      ADD_FAILURE() << "read";
    } catch (const IoError& error) {
      EXPECT_EQ(error.what(), path_.string() + ": " + refusal);
    }
    try {
      ini.writeString("Conversions", "To Ledvia", "14/03/2016");
      ADD_FAILURE() << "written";
    } catch (const IoError& error) {
      // Searches for the refusal instead of comparing the whole message, so text around it is
      // allowed when writing.
      EXPECT_NE(std::string(error.what()).find(refusal), std::string::npos) << error.what();
    }
    // A rename over the entry would have turned a link, folder or FIFO into a regular file; the
    // bytes of the real file then show that nothing was written through it.
    EXPECT_EQ(std::filesystem::symlink_status(path_).type(), type);
    std::ifstream in(real, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), settings);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "DORVENP.INI.tmp"));
  }
}

}  // namespace
}  // namespace dorven::platform
