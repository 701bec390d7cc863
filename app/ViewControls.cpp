/*
 * Groups pointers to a TMain's controls by kind, and flattens those groups into one list for work
 * that treats every control alike. The pointers own nothing, so the TMain must outlive the
 * ViewControls made from it.
 */
#include "app/ViewControls.h"

namespace dorven::app {

ViewControls viewControlsOf(TMain& main) {
  return ViewControls{
      .form = &main.Form,
      .panels = {&main.Panel3, &main.Panel2, &main.Panel1},
      .labels = {&main.StaticText4, &main.Label7, &main.Label8, &main.Label1, &main.Label2, &main.Label4,
                 &main.Label5, &main.Label6, &main.Label3},
      .checkBoxes = {&main.CheckBox1, &main.CheckBox2, &main.CheckBox3, &main.ArchiveCheckBox,
                     &main.OmitOldTransactionsCheckBox},
      .datePickers = {&main.DateTimePicker1, &main.DateTimePicker2, &main.DateTimePicker3},
      .radioGroup = &main.RadioGroup1,
      .folderFields = {&main.DirectoryEdit1, &main.DirectoryEdit2},
      .buttons = {&main.ConvertBtn, &main.Button1},
      .progressBars = {&main.ProgressBar2, &main.ProgressBar1},
      .log = &main.Memo1,
  };
}

// The three single controls come first, then each group in turn: 3 + 26 = 29 pointers for a set
// from viewControlsOf. A member added to the struct must be added here too, or callers of all()
// miss it.
std::vector<Control*> ViewControls::all() const {
  std::vector<Control*> every{form, radioGroup, log};
  every.insert(every.end(), panels.begin(), panels.end());
  every.insert(every.end(), labels.begin(), labels.end());
  every.insert(every.end(), checkBoxes.begin(), checkBoxes.end());
  every.insert(every.end(), datePickers.begin(), datePickers.end());
  every.insert(every.end(), folderFields.begin(), folderFields.end());
  every.insert(every.end(), buttons.begin(), buttons.end());
  every.insert(every.end(), progressBars.begin(), progressBars.end());
  return every;
}

}  // namespace dorven::app
