// What the user sees when the old folder or the disk lets a conversion down,
// and that the old data survives it: the built program over a sample folder
// with archiving ticked, spoiled one way per case.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <iterator>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/testing/FakeDialogs.h"
#include "platform/DriveMap.h"
#include "platform/FolderLock.h"
#include "platform/testing/FolderContents.h"
#include "tables/Database.h"
#include "tables/Table.h"
#include "ui/cli/ConvertCommand.h"
#include "ui/cli/testing/OldDataCheck.h"
#include "ui/cli/testing/ProgramRun.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using testing::expectOldDataWhole;
using testing::ProgramArea;
using testing::ProgramResult;
using testing::TableImage;

const char* const kConvert = "convert --old run/old --new run/new --yes --archive-before 2015-01-01";

class FaultSurvivalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(fs::path(DORVENCONV_CLI).parent_path() / "EMPTYFILES")) << "templates not built";
    area_.writeSample("pristine", 12, 3);
    area_.copyFolder("pristine", "run/old");
  }

  fs::path old() const { return area_.path() / "run/old"; }
  fs::path pristine() const { return area_.path() / "pristine"; }

  // Overwrites bytes of a file of the old folder.
  void patch(const std::string& file, long offset, const std::string& bytes) const {
    std::fstream out(old() / file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(offset);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  ProgramArea area_;
};

// A table missing from the old folder ends the run with the engine's message
// naming it; the tables the run had not reached are as they were.
TEST_F(FaultSurvivalTest, ASpoiledOldTableEndsTheRunNamingIt) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::set<std::string> spoiled;
    std::string error;  // standard error, the folder's path left out
  };
  const std::vector<Case> cases = {
      {"missing table",
       [&] {
         fs::remove(old() / "APPROOMS.DB");
         fs::remove(old() / "APPROOMS.MB");
       },
       {"APPROOMS.DB"},
       "/Approoms.db: file not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    area_.copyFolder("pristine", "run/old");
    fs::remove_all(area_.path() / "run/new");
    c.spoil();
    const ProgramResult result = area_.run(kConvert);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: " + old().string() + c.error + "\n");
    EXPECT_NE(result.out.find("Stopped by an error: " + old().string() + c.error + "\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Finished converting."), std::string::npos);
    expectOldDataWhole(pristine(), old(), c.what, c.spoiled);
  }
}

// The first data block of a table, read as a test reads it: its number, where
// it starts, and the records it holds.
struct FirstBlock {
  std::uint16_t number;
  long offset;
  int records;
};

FirstBlock firstBlockOf(const fs::path& table) {
  const std::string bytes = platform::testing::contentOf(table);
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  const std::uint16_t number = u16(0x0E);
  const long offset = u16(0x02) + static_cast<long>(number - 1) * static_cast<unsigned char>(bytes[0x05]) * 1024;
  return {number, offset, static_cast<std::int16_t>(u16(static_cast<std::size_t>(offset) + 4)) / u16(0x00) + 1};
}

std::uint32_t recordCountOf(const fs::path& table) {
  const std::string bytes = platform::testing::contentOf(table);
  std::uint32_t count = 0;
  for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<unsigned char>(bytes[0x06 + static_cast<std::size_t>(i)]);
  return count;
}

// A table whose structure does not add up, or that cannot be read at all, is
// refused at the run's start, before any change: the old folder stays byte for
// byte as it was, and the user is told which file and what is wrong.
TEST_F(FaultSurvivalTest, ATableThatDoesNotAddUpIsRefusedBeforeAnyChange) {
  struct Case {
    const char* what;
    std::function<std::string()> spoil;  // returns the message or its start, the folder's path left out
  };
  // The chain ends after its first block; the header still counts every record.
  const auto cutAfterFirstBlock = [&](const std::string& table) {
    const FirstBlock first = firstBlockOf(old() / table);
    patch(table, first.offset, std::string(2, '\0'));
    return "/" + table + ": corrupt file: the chain of data blocks holds " + std::to_string(first.records) +
           " records, the header counts " + std::to_string(recordCountOf(old() / table));
  };
  const std::vector<Case> cases = {
      {"ledger chain cut", [&] { return cutAfterFirstBlock("APPACC.DB"); }},
      {"residents chain cut", [&] { return cutAfterFirstBlock("APPRES.DB"); }},
      {"residents chain looping back to its first block",
       [&] {
         const FirstBlock first = firstBlockOf(old() / "APPRES.DB");
         patch("APPRES.DB", first.offset, std::string{static_cast<char>(first.number & 0xFF), static_cast<char>(first.number >> 8)});
         return "/APPRES.DB: corrupt file: the chain of data blocks reaches block " + std::to_string(first.number) + " twice";
       }},
      {"damaged header",
       [&] {
         patch("APPROOMS.DB", 0, "garbage");
         return std::string("/APPROOMS.DB: corrupt file: not a table data file (file type 97)");
       }},
      // Level 4 and later keep the encryption code at 0x5C.
      {"password",
       [&] {
         patch("Appbank.DB", 0x5C, "\x01\x02\x03\x04");
         return std::string("/Appbank.DB is password protected");
       }},
      // The storage's own refusal, whatever its words: the file is named first.
      {"a folder in place of a table",
       [&] {
         fs::remove(old() / "APPROOMS.DB");
         fs::create_directory(old() / "APPROOMS.DB");
         return std::string("/APPROOMS.DB");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    area_.copyFolder("pristine", "run/old");
    fs::remove_all(area_.path() / "run/new");
    const std::string message = old().string() + c.spoil();
    area_.copyFolder("run/old", "spoiled");
    const ProgramResult result = area_.run(kConvert);
    EXPECT_EQ(result.status, 3) << result.out << result.err;
    EXPECT_NE(result.out.find("Not converted: " + message), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Message: " + message), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Started Adding CTax"), std::string::npos) << result.out;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(old())) names.insert(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(area_.path() / "spoiled")) {
      EXPECT_EQ(names.erase(entry.path().filename().string()), 1u) << entry.path();
      if (entry.is_directory()) {
        EXPECT_TRUE(fs::is_directory(old() / entry.path().filename())) << entry.path();
        continue;
      }
      EXPECT_TRUE(platform::testing::contentOf(old() / entry.path().filename()) ==
                  platform::testing::contentOf(entry.path()))
          << entry.path() << " changed";
    }
    // The run's lock file is the one thing every run leaves.
    names.erase(platform::kFolderLockFileName);
    EXPECT_TRUE(names.empty()) << "new files in the old folder: " << *names.begin();
  }
}

TEST_F(FaultSurvivalTest, AFolderWithoutTheResidentsTableIsRefusedUntouched) {
  fs::remove(old() / "APPRES.DB");
  fs::remove(old() / "APPRES.MB");
  const ProgramResult result = area_.run(kConvert);
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.out.find("Message: Not all the data files are at Z:"), std::string::npos) << result.out;
  expectOldDataWhole(pristine(), old(), "no APPRES", {"APPRES.DB"});
  for (const std::string& name : testing::tableNames(old()))
    EXPECT_EQ(platform::testing::contentOf(old() / name), platform::testing::contentOf(pristine() / name)) << name;
}

// The old folder read-only (the user's permissions, or a read-only share):
// the run cannot make its lock file there and is refused before anything
// else, so nothing in it changes.
TEST_F(FaultSurvivalTest, AReadOnlyOldFolderIsLeftAsItWas) {
  // Root writes through any permission: the program runs as nobody then.
  const bool root = ::geteuid() == 0;
  if (root && std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root";
  fs::create_directories(area_.path() / "run/new");
  const fs::path program = area_.programForEveryone();
  fs::permissions(area_.path() / "run", fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(area_.path() / "run/new", fs::perms::all, fs::perm_options::add);
  fs::permissions(old(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const ProgramResult result =
      area_.run(kConvert, root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "", program);
  fs::permissions(old(), fs::perms::owner_write, fs::perm_options::add);

  EXPECT_EQ(result.status, 3) << result.out;
  std::string folder = "Z:" + old().string() + "\\";
  std::replace(folder.begin(), folder.end(), '/', '\\');
  const std::string refusal = "The folder " + folder + " cannot be locked for the conversion: " + folder +
                              "DORVENCONV.LOCK: cannot open the lock file: Permission denied (" +
                              (old() / "DORVENCONV.LOCK").string() + ")";
  EXPECT_NE(result.out.find("Not converted: " + refusal + "\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Message: " + refusal + "\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "Error: " + refusal + "\n");
  for (const auto& entry : fs::directory_iterator(pristine())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(platform::testing::contentOf(old() / name), platform::testing::contentOf(entry.path())) << name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(old()), fs::directory_iterator()),
            std::distance(fs::directory_iterator(pristine()), fs::directory_iterator()));
}

// Another open of this program holds the ledger table exclusively while a
// run starts: the first change to it is refused, the run ends there saying
// so, and the table stays as it was.
TEST_F(FaultSurvivalTest, ATableHeldExclusivelyIsLeftAsItWas) {
  // Drive Z: is the host's root, as for the built program; the program's own
  // folder (with its templates) is the built program's.
  const platform::DriveMap drives({{'Z', "/"}});
  std::string program = std::string("Z:") + DORVENCONV_CLI;
  std::replace(program.begin(), program.end(), '/', '\\');
  tables::Database database("HOLDER");
  database.params() = {"path=Z:" + old().string()};
  database.setFileSystem(platform::hostStorage(), std::make_shared<const platform::DriveMap>(drives));
  tables::Table ledger(database, "APPACC.DB");
  ledger.setExclusive(true);
  ledger.open();

  const app::testing::FixedClock clock({{2016, 5, 10}, {14, 3, 27}});
  std::istringstream in;
  std::ostringstream out, err;
  const ConvertContext context{drives, platform::hostStorage(), clock, program, in};
  const std::vector<std::string> args = {"--old", old().string(), "--new", (area_.path() / "run/new").string(),
                                         "--yes", "--archive-before", "2015-01-01"};
  const int status = runConvert(context, args, out, err);
  ledger.close();

  EXPECT_EQ(status, 1) << out.str();
  EXPECT_EQ(err.str(), "Error: Table is busy: " + (old() / "APPACC.DB").string() + " is open elsewhere in the program\n")
      << out.str();
  expectOldDataWhole(pristine(), old(), "a table held exclusively");
  EXPECT_EQ(platform::testing::contentOf(old() / "APPACC.DB"), platform::testing::contentOf(pristine() / "APPACC.DB"));
}

// A resident's surname holding a character the program's texts cannot hold
// (a shade block of code page 850, which the oldest tables are written in):
// the run stops naming the table, the record and the field, and the old
// folder stays as it was.
TEST_F(FaultSurvivalTest, ACharacterWithoutAnEquivalentNamesTheTableTheRecordAndTheField) {
  area_.writeSample("dos", 12, 4);  // the oldest form: code page 850
  area_.copyFolder("dos", "run/old");
  const fs::path residents = old() / "APPRES.DB";
  std::string bytes = platform::testing::contentOf(residents);
  std::uint32_t record = 0;
  {
    const engine::TableReader table(platform::hostStorage(), residents);
    ASSERT_EQ(table.header().codePage, 850);
    const int surname = table.fieldIndex("Surname").value();
    auto records = table.records();
    for (int skip = 0; skip < 3; ++skip) ASSERT_TRUE(records.next());
    const std::string name = std::get<std::string>(table.value(records.record(), surname));
    const std::size_t at = bytes.find(name);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1] = '\xB0';
  }
  std::ofstream(residents, std::ios::binary) << bytes;
  {
    const engine::TableReader table(platform::hostStorage(), residents);
    const int surname = table.fieldIndex("Surname").value();
    for (auto records = table.records(); records.next();)
      if (std::get<std::string>(table.value(records.record(), surname)).find('\xB0') != std::string::npos)
        record = records.recordNumber() + 1;
  }
  ASSERT_GT(record, 0u);
  area_.copyFolder("run/old", "spoiled");

  const ProgramResult result = area_.run(kConvert);
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_NE(result.err.find(residents.string() + ": record " + std::to_string(record) +
                            ", field \"Surname\": the character \"\u2591\" has no equivalent in code page 1252\n"),
            std::string::npos)
      << result.err;
  expectOldDataWhole(area_.path() / "spoiled", old(), "a character without an equivalent");
}

// A full disk: from the first write into the chosen place on, every write of
// table data fails with ENOSPC, as on a real full disk.
std::string kFullTarget(const fs::path& area) {
  return "Error: " + (area / "run/new/APPITEMS.DB").string() + ": write failed: No space left on device\n";
}

class FullDiskTest : public FaultSurvivalTest {
 protected:
  // The number of the first pwrite64 (or `call`) of an uninterrupted run
  // whose file path contains `where`; with `afterTheTemplates`, the first one
  // after the run's first write into the old folder, which comes once the
  // templates were copied into the target.
  int firstWriteInto(const std::string& where, const std::string& call = "pwrite64", bool afterTheTemplates = false) {
    const ProgramResult traced =
        area_.run(kConvert, "strace -f -qq -y -o trace.txt -e trace=" + testing::tracedCallSet());
    EXPECT_EQ(traced.status, 0) << traced.out << traced.err;
    area_.copyFolder("pristine", "run/old");
    fs::remove_all(area_.path() / "run/new");
    for (const testing::Operation& operation :
         testing::tracedOperations(area_.path() / "trace.txt", old().string() + "/"))
      if (operation.call == call) {
        if (operation.line.find("/run/old/") != std::string::npos) afterTheTemplates = false;
        if (!afterTheTemplates && operation.line.find(where) != std::string::npos) return operation.invocation;
      }
    ADD_FAILURE() << "no write into " << where;
    return 0;
  }

  ProgramResult runOnFullDiskFrom(int write) {
    return area_.run(kConvert, "strace -f -qq -o /dev/null -e trace=pwrite64 -e inject=pwrite64:error=ENOSPC:when=" +
                                   std::to_string(write) + "+");
  }
};

TEST_F(FullDiskTest, WhileWritingTheTargetTheRunStopsNamingTheFile) {
  if (!testing::straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  const int write = firstWriteInto("/run/new/APPITEMS.DB", "pwrite64", true);
  ASSERT_GT(write, 0);
  const ProgramResult result = runOnFullDiskFrom(write);
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_EQ(result.err, kFullTarget(area_.path()));
  expectOldDataWhole(pristine(), old(), "full disk in the target");
}

TEST_F(FullDiskTest, WhileRewritingAnOldTableTheOldTableStays) {
  if (!testing::straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  const int write = firstWriteInto("/run/old/APPACC.DB.dvnew");
  ASSERT_GT(write, 0);
  const ProgramResult result = runOnFullDiskFrom(write);
  // The first column added to the ledger finds the disk full: the run ends
  // there, once, naming the file.
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_EQ(result.err, "Error: " + old().string() + "/APPACC.DB.dvnew: write failed: No space left on device\n");
  EXPECT_EQ(result.out.find("WARNING"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Started Copying Source Files"), std::string::npos) << result.out;
  expectOldDataWhole(pristine(), old(), "full disk in the old folder");
  for (const auto& entry : fs::directory_iterator(old()))
    EXPECT_EQ(entry.path().string().find(".dv"), std::string::npos) << "left behind: " << entry.path();
}

// The files the run writes into the target beside the tables: one write
// that finds the disk full names the file and the system's cause, and leaves
// no file cut short behind.
TEST_F(FullDiskTest, TheRunsOwnFilesInTheTargetNameTheFileAndTheCause) {
  if (!testing::straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  const fs::path target = area_.path() / "run/new";
  std::string settingsCopy = "Z:" + (target / "DORVENP.INI").string();
  std::replace(settingsCopy.begin(), settingsCopy.end(), '/', '\\');
  struct Case {
    const char* what;
    std::string written;  // as strace shows the file being written
    const char* call;
    std::string failure;  // what the run says
    bool endsTheRun;  // else the run ends unchecked: exit 4
    fs::path leftover;  // must not stay behind cut short
  };
  const Case cases[] = {
      {"the copy of the settings file", "/run/new/DORVENP.INI>", "pwrite64",
       settingsCopy + ": cannot write: No space left on device (" + (target / "DORVENP.INI").string() + ")", true,
       target / "DORVENP.INI"},
      {"the reconciliation's report", "/run/new/dorvenconv-report.txt>", "pwrite64",
       (target / "dorvenconv-report.txt").string() +
           ": the report cannot be written: write failed: No space left on device",
       false, target / "dorvenconv-report.txt"},
      {"the conversion mark", "/run/new/DORVENP.INI.tmp>", "pwrite64",
       (target / "DORVENP.INI").string() + ": write failed: No space left on device", true,
       target / "DORVENP.INI.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int write = firstWriteInto(c.written, c.call);
    ASSERT_GT(write, 0);
    const ProgramResult result = area_.run(kConvert, "strace -f -qq -o /dev/null -e trace=" + std::string(c.call) +
                                                         " -e inject=" + c.call +
                                                         ":error=ENOSPC:when=" + std::to_string(write));
    EXPECT_NE(result.out.find(c.failure + "\n"), std::string::npos) << result.out;
    if (c.endsTheRun) {
      EXPECT_EQ(result.status, 1) << result.out;
      EXPECT_EQ(result.err, "Error: " + c.failure + "\n");
      EXPECT_FALSE(fs::exists(c.leftover));
    } else {
      // The report that could not be written whole is replaced by one that
      // says the check was not completed.
      EXPECT_EQ(result.status, 4) << result.out;
      std::ifstream report(c.leftover);
      const std::string text{std::istreambuf_iterator<char>(report), {}};
      EXPECT_NE(text.find("The reconciliation could not be completed: " + c.failure), std::string::npos) << text;
    }
    expectOldDataWhole(pristine(), old(), c.what);
    area_.copyFolder("pristine", "run/old");
    fs::remove_all(target);
  }
}

// The disk fills up while the templates are copied into the target: the run
// is refused there, naming the table and the cause, before the old folder
// changes; no part of the table stays in the target.
TEST_F(FullDiskTest, WhileCopyingTheTemplatesTheRunIsRefusedBeforeAnyChange) {
  if (!testing::straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  const int write = firstWriteInto("/run/new/Appwait.DB");
  ASSERT_GT(write, 0);
  const ProgramResult result = runOnFullDiskFrom(write);
  EXPECT_EQ(result.status, 3) << result.out << result.err;
  const std::string logged = "Not converted: the target folder ";
  const std::size_t at = result.out.find(logged);
  ASSERT_NE(at, std::string::npos) << result.out;
  const std::size_t from = at + logged.size();
  const std::string folderAndReason = result.out.substr(from, result.out.find('\n', at) - from);
  EXPECT_TRUE(folderAndReason.ends_with("\\ could not be prepared: " + (area_.path() / "run/new/Appwait.DB").string() +
                                        ": write failed: No space left on device"))
      << folderAndReason;
  EXPECT_NE(result.out.find("Message: The target folder " + folderAndReason + "\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Started Converting"), std::string::npos) << result.out;
  auto oldNow = platform::testing::folderContents(old());
  oldNow.erase(platform::kFolderLockFileName);
  EXPECT_EQ(oldNow, platform::testing::folderContents(pristine()));
  EXPECT_FALSE(fs::exists(area_.path() / "run/new/Appwait.DB"));
}

// One failed write while the archive move deletes from the residents table: the move
// is undone, and the run ends there saying so; the next run archives and finishes.
TEST_F(FullDiskTest, AFailedWriteInTheArchiveMoveIsUndoneAndEndsTheRun) {
  if (!testing::straceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  const int write = firstWriteInto("/run/old/APPRES.DB>");
  ASSERT_GT(write, 0);
  const ProgramResult result = area_.run(kConvert, "strace -f -qq -o /dev/null -e trace=pwrite64 -e "
                                                   "inject=pwrite64:error=ENOSPC:when=" + std::to_string(write));
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  const std::string failure = "Archiving failed while deleting the archived residents from APPRES.DB: " +
                              old().string() + "/APPRES.DB: write failed: No space left on device; no resident was moved";
  EXPECT_EQ(result.err, "Error: " + failure + "\n");
  EXPECT_EQ(result.out.find("WARNING"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Message: "), std::string::npos) << result.out;
  expectOldDataWhole(pristine(), old(), "a failed write in the archive move");
  const TableImage residents = testing::readTable(old() / "APPRES.DB");
  EXPECT_EQ(residents.records.size(), testing::readTable(pristine() / "APPRES.DB").records.size());

  const ProgramResult next = area_.run(kConvert);
  EXPECT_EQ(next.status, 0) << next.out << next.err;
  EXPECT_LT(testing::readTable(old() / "APPRES.DB").records.size(), residents.records.size());
  expectOldDataWhole(pristine(), old(), "the run after the failed archive move");
}

}  // namespace
}  // namespace dorven::ui

