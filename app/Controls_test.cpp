/*
 * Exercises the controls without a window or parent, through the same setters and click methods a
 * view or run would use. Counters in the observers and handlers show how often each is called, and
 * the remaining checks read the stored state back.
 */
#include "app/Controls.h"

#include <gtest/gtest.h>

namespace dorven::app {
namespace {

TEST(ControlsTest, EveryChangeReachesTheObserver) {
  ProgressBar bar("bar", nullptr, {});
  Memo memo("memo", nullptr, {});
  int barChanges = 0;
  int memoChanges = 0;
  bar.setObserver([&] { ++barChanges; });
  memo.setObserver([&] { ++memoChanges; });
  bar.setPosition(5);
  bar.setVisible(false);
  // Lowering max also pulls the position from 5 to 3, yet this counts as one change.
  bar.setMax(3);
  memo.add("a");
  memo.add("b");
  memo.clear();
  EXPECT_EQ(barChanges, 3);
  EXPECT_EQ(memoChanges, 3);
}

TEST(ControlsTest, ProgressBarKeepsItsPositionInRange) {
  struct Case {
    int max;
    int position;
    int expected;
  };
  // Max is set before position; in the last case max equals min, so 0 is the only position left.
  const Case cases[] = {{100, 40, 40}, {100, 150, 100}, {100, -3, 0}, {20, 100, 20}, {0, 1, 0}};
  for (const Case& c : cases) {
    ProgressBar bar("bar", nullptr, {});
    bar.setMax(c.max);
    bar.setPosition(c.position);
    EXPECT_EQ(bar.position(), c.expected) << c.max << " " << c.position;
  }
  // Here the position is set first, so setMax itself has to pull it from 80 to 50.
  ProgressBar bar("bar", nullptr, {});
  bar.setPosition(80);
  bar.setMax(50);
  EXPECT_EQ(bar.position(), 50);
}

TEST(ControlsTest, CheckBoxRunsItsHandlerOnChangesOnly) {
  CheckBox box("box", nullptr, {});
  int clicks = 0;
  box.onClick = [&] { ++clicks; };
  box.setChecked(true);
  // The repeat changes nothing and runs no handler; the click then unticks the box, giving two
  // calls.
  box.setChecked(true);
  box.click();
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box.checked());
}

TEST(ControlsTest, DisabledButtonIgnoresClicks) {
  Button button("button", nullptr, {}, "Go");
  int clicks = 0;
  button.onClick = [&] { ++clicks; };
  button.setEnabled(false);
  // This click is dropped, not held back: enabling the button again does not replay it.
  button.click();
  button.setEnabled(true);
  button.click();
  EXPECT_EQ(clicks, 1);
}

TEST(ControlsTest, RefusedFolderChoiceKeepsTheField) {
  DirectoryEdit edit("edit", nullptr, {});
  edit.setText("D:\\OLD");
  edit.setInitialDir("D:\\OLD");
  // Combining with the incoming accept keeps a cancelled choice refused, although its empty folder
  // differs from the bad one.
  edit.onAfterDialog = [](const std::string& folder, bool& accept) { accept = accept && folder != "D:\\BAD"; };
  EXPECT_FALSE(edit.applyChoice("D:\\BAD"));
  EXPECT_FALSE(edit.applyChoice(std::nullopt));
  EXPECT_EQ(edit.text(), "D:\\OLD");
  EXPECT_TRUE(edit.applyChoice("D:\\GOOD"));
  EXPECT_EQ(edit.text(), "D:\\GOOD");
  EXPECT_EQ(edit.initialDir(), "D:\\GOOD");
}

TEST(ControlsTest, DatePickerDropsTheTimeOfDay) {
  DateTimePicker picker("picker", nullptr, {});
  picker.setDate(42500.75);
  EXPECT_EQ(picker.date(), 42500);
}

}  // namespace
}  // namespace dorven::app
