// A run holds the thread from the click to its end, so the view must be given
// its moment (Dialogs::keepResponsive) all along: in every step, however many
// records it walks, and in the reconciliation, which reads both ledgers whole.
// Counted against the records walked, never timed.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/testing/StepFixture.h"
#include "sample/SampleFolder.h"

namespace dorven::app {
namespace {

// Records a step or the reconciliation may walk between two moments of the
// view: a read or a write of a table's files comes at the latest after 64 KB
// of records, and a step writes what it reads.
constexpr int kMostRecordsWithoutAMoment = 500;

class ResponsiveRunTest : public testing::StepFixture {};

TEST_F(ResponsiveRunTest, TheViewGetsItsMomentThroughoutEveryStepAndTheReconciliation) {
  const sample::SampleSummary sample = sample::writeSampleFolder(old_, {.residents = 600, .seed = 1});
  TMain& main = window();
  for (CheckBox* box : {&main.CheckBox1, &main.CheckBox2, &main.CheckBox3}) box->setChecked(true);
  dialogs_.folders = {"D:\\DATA", "D:\\NEW"};
  main.ChooseFolder(main.DirectoryEdit1);
  main.ChooseFolder(main.DirectoryEdit2);

  // The step's bar moves once per record it visits.
  int recordsSinceMoment = 0;
  int mostRecordsBetweenMoments = 0;
  main.ProgressBar2.setObserver([&] { ++recordsSinceMoment; });
  // Moments by the overall bar's position when they came (each step leaves
  // its own position behind it); at 100, those of the reconciliation's
  // reading, before it logs anything.
  std::map<int, int> momentsAt;
  std::size_t linesAtTheLastStepsEnd = 0;
  int reconciliationMoments = 0;
  dialogs_.onKeepResponsive = [&] {
    mostRecordsBetweenMoments = std::max(mostRecordsBetweenMoments, recordsSinceMoment);
    recordsSinceMoment = 0;
    if (main.Form.enabled() || !main.ProgressBar1.visible()) return;
    const int position = main.ProgressBar1.position();
    if (position == 100 && momentsAt[100]++ == 0) linesAtTheLastStepsEnd = main.Memo1.lines().size();
    if (position == 100 && main.Memo1.lines().size() == linesAtTheLastStepsEnd) ++reconciliationMoments;
    if (position != 100) ++momentsAt[position];
  };
  main.ConvertBtn.click();
  ASSERT_EQ(main.LastClickResult(), ClickResult::Completed) << ::testing::PrintToString(main.Memo1.lines());

  EXPECT_LE(mostRecordsBetweenMoments, kMostRecordsWithoutAMoment);
  for (const int position : {0, 5, 10, 30, 40, 50, 60, 70, 90}) EXPECT_GT(momentsAt[position], 0) << position;
  const auto ledgerRows = static_cast<int>(sample.ledgerRows + newRecords("APPACC.DB").size());
  EXPECT_GE(reconciliationMoments, ledgerRows / kMostRecordsWithoutAMoment) << ledgerRows << " ledger rows";
  EXPECT_GT(reconciliationMoments, 1);
}

}  // namespace
}  // namespace dorven::app
