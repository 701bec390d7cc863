#pragma once
// The window's controls as plain objects, free of any GUI toolkit: each holds
// the state a view shows (caption, place, enabled, visible, and what its kind
// adds) and tells one observer after every change, so that a view repaints at
// once even while a run keeps the thread busy. Handlers are set by the window
// that owns the controls; a disabled control ignores clicks.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"

namespace dorven::app {

// Window pixels relative to the parent; a width or height of 0 means the
// control takes the size its caption needs.
struct Geometry {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct TextStyle {
  bool bold = false;
  bool wordWrap = false;
  bool centred = false;
};

class Control {
 public:
  Control(std::string name, Control* parent, Geometry geometry, std::string caption = {}, TextStyle style = {});
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  const std::string& name() const { return name_; }
  Control* parent() const { return parent_; }
  const Geometry& geometry() const { return geometry_; }
  const TextStyle& style() const { return style_; }

  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool visible() const { return visible_; }
  void setVisible(bool visible);

  // The one observer, called after every change of this control's state.
  void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 protected:
  void changed() const;

 private:
  std::string name_;
  Control* parent_;
  Geometry geometry_;
  TextStyle style_;
  std::string caption_;
  bool enabled_ = true;
  bool visible_ = true;
  std::function<void()> observer_;
};

class Button : public Control {
 public:
  // A 16 by 16 picture left of the caption, margin pixels from the edge and
  // spacing pixels from the text.
  struct Glyph {
    int size = 16;
    int margin = 5;
    int spacing = 20;
  };

  Button(std::string name, Control* parent, Geometry geometry, std::string caption,
         std::optional<Glyph> glyph = std::nullopt);
  const std::optional<Glyph>& glyph() const { return glyph_; }

  std::function<void()> onClick;
  void click();

 private:
  std::optional<Glyph> glyph_;
};

class CheckBox : public Control {
 public:
  using Control::Control;
  bool checked() const { return checked_; }
  // A change of state runs onClick, as a click of the user does.
  void setChecked(bool checked);
  void click() { setChecked(!checked_); }

  std::function<void()> onClick;

 private:
  bool checked_ = false;
};

// Shows a date only; the time of day is dropped when a date is set. A view
// offers no date after maxDate (the last date there is, unless set); a later
// date set from code is kept as it is, for the run to refuse.
class DateTimePicker : public Control {
 public:
  using Control::Control;
  DateTime date() const { return date_; }
  void setDate(DateTime date);
  DateTime maxDate() const { return maxDate_; }
  void setMaxDate(DateTime date);

 private:
  DateTime date_ = 0;
  DateTime maxDate_ = EncodeDate(9999, 12, 31);
};

class RadioGroup : public Control {
 public:
  RadioGroup(std::string name, Control* parent, Geometry geometry, std::vector<std::string> items, int columns);
  const std::vector<std::string>& items() const { return items_; }
  int columns() const { return columns_; }
  // -1 when no item is selected.
  int itemIndex() const { return itemIndex_; }
  void setItemIndex(int index);

 private:
  std::vector<std::string> items_;
  int columns_;
  int itemIndex_ = -1;
};

// Position is kept within min..max; lowering max pulls the position down.
class ProgressBar : public Control {
 public:
  using Control::Control;
  int min() const { return min_; }
  int max() const { return max_; }
  int position() const { return position_; }
  void setMax(int max);
  void setPosition(int position);

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};

class Memo : public Control {
 public:
  using Control::Control;
  const std::vector<std::string>& lines() const { return lines_; }
  void clear();
  void add(std::string line);

 private:
  std::vector<std::string> lines_;
};

// A folder field that cannot be typed into: a chooser sets it. onAfterDialog
// receives the chosen folder and the accept flag, which it may clear to
// refuse the choice; the field then keeps its folder.
class DirectoryEdit : public Control {
 public:
  using Control::Control;
  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::string& initialDir() const { return initialDir_; }
  void setInitialDir(std::string folder);

  std::function<void(const std::string& folder, bool& accept)> onAfterDialog;

  // What the chooser gave (nullopt when it was cancelled) through
  // onAfterDialog; returns whether the choice was accepted.
  bool applyChoice(const std::optional<std::string>& chosen);

 private:
  std::string text_;
  std::string initialDir_;
};

}  // namespace dorven::app
