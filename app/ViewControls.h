#pragma once
// TMain's controls by kind, and what a view owes each kind: the one list a
// view walks, so that every view shows the same controls the same way and a
// new control or kind is added here once.
//
// Every kind: its place (Geometry, relative to its parent; a width or height
// of 0 is the size the caption needs), its enabled and visible state, and a
// repaint at once when its observer is called (a run holds the thread).
//
// - form: the window; caption as its title, enabled (a run disables it: the
//   view then takes no input and refuses to close), visible (hidden ends it).
// - panels: a raised frame, parent of the controls placed in it.
// - labels: the caption, with the TextStyle (bold, word-wrapped, centred).
// - checkBoxes: caption and tick; the user's tick goes back by setChecked.
// - datePickers: the date only, as dd/MM/yyyy, with a drop-down calendar,
//   no date after maxDate, typed text not parsed; the user's date goes back
//   by setDate.
// - radioGroup: a frame without caption, its items in columns, the selected
//   item (or none); the user's choice goes back by setItemIndex.
// - folderFields: the folder as text that cannot be typed into, and a button
//   at its right that calls TMain::ChooseFolder.
// - buttons: caption, the glyph when it has one; a click goes back by click().
// - progressBars: range and position.
// - log: the lines in a read-only multi-line text with both scroll bars,
//   with no limit on its length, standing on its last line.

#include <vector>

#include "app/Mainmenu.h"

namespace dorven::app {

struct ViewControls {
  Control* form;
  std::vector<Control*> panels;
  std::vector<Control*> labels;
  std::vector<CheckBox*> checkBoxes;
  std::vector<DateTimePicker*> datePickers;
  RadioGroup* radioGroup;
  std::vector<DirectoryEdit*> folderFields;
  std::vector<Button*> buttons;
  std::vector<ProgressBar*> progressBars;
  Memo* log;

  // Every control above.
  std::vector<Control*> all() const;
};

ViewControls viewControlsOf(TMain& main);

}  // namespace dorven::app
