// A conversion while another program holds the old ledger table open without
// sharing, as Dorvenhall does with the tables it has open: the holder is a
// second process (hold_file). No run, exit 3, and the old folder byte for
// byte as it was; once the holder has let go, the same command converts.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/testing/FakeDialogs.h"
#include "platform/DriveMap.h"
#include "platform/Storage.h"
#include "platform/testing/FolderContents.h"
#include "platform/testing/HeldFile_windows.h"
#include "platform/testing/ScratchFolder.h"
#include "sample/SampleFolder.h"
#include "templates/Schema.h"
#include "templates/TemplateWriter.h"
#include "ui/cli/ConvertCommand.h"

namespace dorven::ui {
namespace {

namespace fs = std::filesystem;
using platform::testing::folderContents;

struct Result {
  int status;
  std::string out;
  std::string err;
};

class InUseTest : public ::testing::Test {
 protected:
  InUseTest()
      : drives_({{'C', scratch_.folder("c")}, {'D', scratch_.folder("d")}}), clock_({{2016, 5, 10}, {14, 3, 27}}) {
    templates::writeTemplates(platform::hostStorage(), templates::builtInSchema(),
                              scratch_.folder("c/CONV/EMPTYFILES"));
    sample::writeSampleFolder(old(), {.residents = 20, .seed = 2});
  }

  fs::path old() const { return scratch_.path() / "d/DATA"; }

  Result convert() {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const ConvertContext context{drives_, platform::hostStorage(), clock_, "C:\\CONV\\dorvenconv-cli", in};
    const std::vector<std::string> args{"--old", old().string(), "--new", (scratch_.path() / "d/NEW").string(),
                                        "--yes"};
    const int status = runConvert(context, args, out, err);
    return {status, out.str(), err.str()};
  }

  platform::testing::ScratchFolder scratch_;
  platform::DriveMap drives_;
  app::testing::FixedClock clock_;
};

TEST_F(InUseTest, ALedgerHeldOpenByAnotherProcessRefusesTheRunAndChangesNothing) {
  const auto before = folderContents(old());
  {
    const platform::testing::HeldFile held(old() / "APPACC.DB");
    const Result refused = convert();
    const std::string refusal =
        "D:\\DATA\\APPACC.DB is in use by another program: please close down Dorvenhall on every computer (and any "
        "other program that has the file open), then try again";
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.out, "LOG\nNot converted: " + refusal + "\nMessage: " + refusal + "\n");
    EXPECT_EQ(refused.err, "Error: " + refusal + "\n");
  }
  EXPECT_EQ(folderContents(old()), before);
  EXPECT_TRUE(fs::is_empty(scratch_.path() / "d/NEW"));

  const Result converted = convert();
  EXPECT_EQ(converted.status, 0) << converted.out << converted.err;
}

}  // namespace
}  // namespace dorven::ui
