// Folder identity: whatever path reaches a folder (a link, a second mount,
// `..`, `.`, doubled or trailing separators), the host's identity answers, and
// a folder still to be created is placed where the host would create it.

#include "platform/FolderIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Storage.h"
#include "platform/testing/FolderContents.h"
#include "platform/testing/ScratchFolder.h"
#include "platform/testing/SecondPath.h"

namespace dorven::platform {
namespace {

namespace fs = std::filesystem;

// old/ with a table and sub/, other/, templates/ with sub/; link -> old;
// mounted: old again through a bind mount (or a link); templates/escape ->
// other; intotemplates -> templates/sub.
class FolderIdentityTest : public ::testing::Test {
 protected:
  FolderIdentityTest() {
    scratch_.file("old/APPRES.DB", "old residents");
    scratch_.folder("old/sub");
    scratch_.file("other/APPRES.DB", "other residents");
    scratch_.folder("templates/sub");
    fs::create_directory_symlink(at("old"), at("link"));
    fs::create_directory_symlink(at("other"), at("templates/escape"));
    fs::create_directory_symlink(at("templates/sub"), at("intotemplates"));
  }

  // Joined as text, with nothing normalized, so that doubled separators, dots and `..` reach the
  // code under test as the cases spell them.
  fs::path at(const std::string& relative) const { return scratch_.path().string() + "/" + relative; }

  testing::ScratchFolder scratch_;
  // Declared after scratch_ because its initializer needs that path; it is therefore also
  // destroyed first, while the scratch folder is still there.
  testing::SecondPath mounted_{scratch_.path() / "old", scratch_.path() / "mounted"};
};

TEST_F(FolderIdentityTest, EveryPathToTheOldFolderIsTheSameFolder) {
  struct Case {
    const char* path;
    bool same;
  };
  // In old/missing/.. the missing name is only remembered and the `..` takes it back, which leaves
  // old itself, so the answer is true. In link/.. both parts exist, so the host resolves them: the
  // parent of old, not the folder that holds the link's name taken as text. A plain file such as
  // old/APPRES.DB has no folder identity and counts as a missing name.
  const Case cases[] = {
      {"old", true},          {"old/", true},           {"old//", true},          {"old/.", true},
      {"./old", true},        {"old/sub/..", true},     {"other/../old", true},   {"link", true},
      {"link/", true},        {"link/sub/..", true},    {"mounted", true},        {"mounted/", true},
      {"mounted/sub/..", true}, {"old/missing/..", true},
      {"other", false},       {"old/sub", false},       {".", false},             {"link/..", false},
      {"missing", false},     {"old/APPRES.DB", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isSameFolder(hostStorage(), at(c.path), at("old")), c.same);
    // The same question with the sides exchanged, since the answer must not depend on which path
    // comes first.
    EXPECT_EQ(isSameFolder(hostStorage(), at("old/"), at(c.path)), c.same);
  }
  // Both paths have the same nearest existing folder, so their chains start alike; only the exists
  // flags keep two folders still to be created from counting as one.
  EXPECT_FALSE(isSameFolder(hostStorage(), at("missing"), at("missing")));
}

TEST_F(FolderIdentityTest, InsideIsTakenFromTheHostsParentsAlsoForAFolderStillToBeCreated) {
  struct Case {
    const char* folder;
    const char* outer;
    bool inside;
  };
  // For old/new/../.. the first `..` takes back new, which does not exist, and the second goes to
  // the host as old/.., so the chain starts above old and the answer is false. For intotemplates
  // the chain starts at templates/sub, whose parent is templates, so it is inside although its own
  // path does not say so. An outer folder that is missing has no identity and holds nothing.
  const Case cases[] = {
      {"old", "old", true},
      {"old/sub", "old", true},
      {"old/sub/", "old/", true},
      {"mounted/sub", "old", true},
      {"old/sub", "mounted", true},
      {"link/sub", "old", true},
      {"mounted", "link", true},
      {"old/new", "old", true},  // not created yet
      {"old/new/deeper/", "mounted", true},
      {"old/new/..", "old", true},
      {"intotemplates", "templates", true},
      {"intotemplates/new", "templates", true},
      {"templates/sub/../sub/new", "templates", true},
      {"old/new/../..", "old", false},
      {"old/sub/../..", "old", false},
      {"link/..", "old", false},
      {"mounted/..", "old", false},
      {"other", "old", false},
      {".", "old", false},
      {"missing/new", "old", false},
      {"old", "missing", false},
      {"old", "old/sub", false},
      {"templates/escape", "templates", false},  // a link inside leads elsewhere
      {"templates/escape/new", "templates", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " in " + c.outer);
    EXPECT_EQ(isSameOrInsideFolder(hostStorage(), at(c.folder), at(c.outer)), c.inside);
  }
}

TEST_F(FolderIdentityTest, APlaceStartsAtTheNearestFolderThatExists) {
  const FolderPlace existing = folderPlace(hostStorage(), at("mounted/sub"));
  EXPECT_TRUE(existing.exists);
  // An assertion that stops the test, because the lines below index the chain. It holds at least
  // old/sub, old and the root, where the walk ends.
  ASSERT_GE(existing.chain.size(), 3u);
  EXPECT_EQ(existing.chain[0], folderIdentity(hostStorage(), at("old/sub")));
  EXPECT_EQ(existing.chain[1], folderIdentity(hostStorage(), at("old")));
  EXPECT_EQ(existing.chain.back(), folderIdentity(hostStorage(), "/"));

  const FolderPlace toCreate = folderPlace(hostStorage(), at("old/new/deeper"));
  EXPECT_FALSE(toCreate.exists);
  ASSERT_FALSE(toCreate.chain.empty());
  // Neither new nor deeper exists, so both are left out of the chain and it starts at old, the
  // folder that would hold them.
  EXPECT_EQ(toCreate.chain[0], folderIdentity(hostStorage(), at("old")));
  EXPECT_FALSE(fs::exists(at("old/new")));
}

TEST_F(FolderIdentityTest, AProbeShowsInTheOtherNamesOfItsFolderAndLeavesNoTrace) {
  const auto before = testing::folderContents(at("old"));
  const auto otherBefore = testing::folderContents(at("other"));
  // A probe placed through mounted or link is an entry of old and shows there. One placed in other
  // does not show in templates, although templates/escape leads to other, and one in old/sub does
  // not show in old: just the direct entries of each guarded folder are looked at.
  const std::vector<fs::path> guarded = {at("templates"), at("old")};
  EXPECT_TRUE(probeShowsIn(hostStorage(), at("mounted"), guarded));
  EXPECT_TRUE(probeShowsIn(hostStorage(), at("link/"), guarded));
  EXPECT_FALSE(probeShowsIn(hostStorage(), at("other"), guarded));
  EXPECT_FALSE(probeShowsIn(hostStorage(), at("old/sub"), guarded));
  // A folder that does not exist gives false before a probe is created, and it must not be created
  // for the question either.
  EXPECT_FALSE(probeShowsIn(hostStorage(), at("old/new"), guarded));
  EXPECT_EQ(testing::folderContents(at("old")), before);
  EXPECT_EQ(testing::folderContents(at("other")), otherBefore);
  EXPECT_FALSE(fs::exists(at("old/new")));
}

// A folder whose path leaves no room for the probe's name: the probe cannot
// be placed, which is said, and the folder is left as it was.
TEST_F(FolderIdentityTest, AProbeThatCannotBePlacedIsAnError) {
  // Whole parts of 200 characters are added while the path stays below 4080, then one part fills
  // it to exactly 4080; from 3900, for example, 179 letters and a separator are added. Each part
  // stays within the usual limit of 255 for one name. The separator and the 17 characters of the
  // prefix alone would bring the probe's path to 4098, past the 4096 bytes Linux allows.
  fs::path deep = at("deep");
  while (deep.native().size() + 201 < 4080) deep /= std::string(200, 'd');
  deep /= std::string(4080 - deep.native().size() - 1, 'e');
  fs::create_directories(deep);
  // Without this the test could mislead: a folder that cannot be reached makes probeShowsIn return
  // false instead of throwing.
  ASSERT_TRUE(folderIdentity(hostStorage(), deep));
  try {
    probeShowsIn(hostStorage(), deep, std::vector<fs::path>{at("old")});
    ADD_FAILURE() << "no error";
  } catch (const IoError& error) {
    EXPECT_NE(std::string(error.what()).find("creating a probe file failed: File name too long"), std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(fs::is_empty(deep));
}

}  // namespace
}  // namespace dorven::platform
