/*
 * Tests when the main window enables its folder fields and convert button. Ticking the three
 * precondition boxes opens the fields; the button also needs both databases connected, either by
 * FormCreate's automatic set-up or by choosing both folders. The settings file written in SetUp
 * feeds the automatic set-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "app/testing/MainFixture.h"

namespace dorven::app {
namespace {

using testing::MainFixture;

class GateTest : public MainFixture {
 protected:
  void SetUp() override {
    scratch_.file("c/DORVENHA/DORVENL.INI", "[Path]\r\nDatabases=D:\\DATA\r\n");
  }
  std::array<CheckBox*, 3> preconditions(TMain& window) {
    return {&window.CheckBox1, &window.CheckBox2, &window.CheckBox3};
  }
};

TEST_F(GateTest, OpensOnTheLastOfTheThreeTicksInAnyOrder) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2]);
    main_.reset();
    TMain& window = main();
    window.FormCreate();
    ASSERT_TRUE(window.Database1.connected() && window.Database2.connected());
    // The two optional boxes run the gate too, but never open it.
    window.ArchiveCheckBox.setChecked(true);
    window.OmitOldTransactionsCheckBox.setChecked(true);
    for (int i = 0; i < 3; ++i) {
      // Checked before each tick: in the order 2, 0, 1 the gate must stay closed until CheckBox2,
      // the last, is ticked.
      EXPECT_FALSE(window.ConvertBtn.enabled());
      EXPECT_FALSE(window.DirectoryEdit1.enabled());
      preconditions(window)[order[i]]->setChecked(true);
    }
    EXPECT_TRUE(window.ConvertBtn.enabled());
    EXPECT_TRUE(window.DirectoryEdit1.enabled());
    EXPECT_TRUE(window.DirectoryEdit2.enabled());
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(GateTest, ClearingABoxAfterwardsClosesNothing) {
  TMain& window = main();
  window.FormCreate();
  for (CheckBox* box : preconditions(window)) box->setChecked(true);
  window.CheckBox2.setChecked(false);
  // Runs the gate again with CheckBox2 clear: the handler returns early and disables nothing.
  window.ArchiveCheckBox.click();
  EXPECT_TRUE(window.ConvertBtn.enabled());
  EXPECT_TRUE(window.DirectoryEdit1.enabled());
  EXPECT_TRUE(window.DirectoryEdit2.enabled());
}

TEST_F(GateTest, ClearingABoxBeforeTheLastTickKeepsItClosed) {
  TMain& window = main();
  window.FormCreate();
  window.CheckBox1.setChecked(true);
  window.CheckBox2.setChecked(true);
  // Each box gets ticked once, but the handler reads their present state, so the last tick finds
  // this one clear.
  window.CheckBox1.setChecked(false);
  window.CheckBox3.setChecked(true);
  EXPECT_FALSE(window.ConvertBtn.enabled());
  EXPECT_FALSE(window.DirectoryEdit1.enabled());
}

TEST_F(GateTest, WithoutAutomaticSetUpTheButtonWaitsForBothFolders) {
  scratch_.folder("d/NEW");
  TMain& window = main();
  window.FormCreate(FolderSetUp::Skip);
  for (CheckBox* box : preconditions(window)) box->setChecked(true);
  EXPECT_TRUE(window.DirectoryEdit1.enabled());
  EXPECT_FALSE(window.ConvertBtn.enabled());
  dialogs_.folders = {"D:\\NEW", "D:\\DATA"};
  window.ChooseFolder(window.DirectoryEdit2);
  // Only Database2 is connected so far, and the button needs both.
  EXPECT_FALSE(window.ConvertBtn.enabled());
  window.ChooseFolder(window.DirectoryEdit1);
  EXPECT_TRUE(window.ConvertBtn.enabled());
}

TEST_F(GateTest, ClosedFolderFieldsOpenNoChooser) {
  TMain& window = main();
  window.FormCreate(FolderSetUp::Skip);
  dialogs_.folders = {"D:\\DATA"};
  window.ChooseFolder(window.DirectoryEdit1);
  // A disabled field returns before the dialog is asked, so the queued folder stays unused.
  EXPECT_TRUE(dialogs_.chooserStartedAt.empty());
  EXPECT_EQ(window.RunSettings.OldDataDir, "");
}

TEST_F(GateTest, CloseHidesTheWindow) {
  main().Button1.click();
  EXPECT_FALSE(main().Form.visible());
}

}  // namespace
}  // namespace dorven::app
