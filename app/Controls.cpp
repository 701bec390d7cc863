/*
 * Setters store the new value, forced into its range or cut to a whole day where the kind needs
 * it, and then call the observer on the caller's thread. An observer therefore reads state that is
 * already consistent. Click and dialog handlers are separate from the observer and carry the
 * window's own logic.
 */
#include "app/Controls.h"

#include <algorithm>
#include <cmath>

namespace dorven::app {

Control::Control(std::string name, Control* parent, Geometry geometry, std::string caption, TextStyle style)
    : name_(std::move(name)), parent_(parent), geometry_(geometry), style_(style), caption_(std::move(caption)) {}

void Control::setCaption(std::string caption) {
  caption_ = std::move(caption);
  changed();
}

// Only this control's flag changes: a child of a disabled parent still takes clicks unless it is
// disabled itself.
void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

void Control::setVisible(bool visible) {
  visible_ = visible;
  changed();
}

void Control::changed() const {
  if (observer_) observer_();
}

Button::Button(std::string name, Control* parent, Geometry geometry, std::string caption, std::optional<Glyph> glyph)
    : Control(std::move(name), parent, geometry, std::move(caption)), glyph_(glyph) {}

void Button::click() {
  // Calling an empty std::function throws, so a button without a handler is tested for first.
  if (enabled() && onClick) onClick();
}

void CheckBox::setChecked(bool checked) {
  if (checked == checked_ || !enabled()) return;
  checked_ = checked;
  // The observer goes first, so a view shows the new tick before the handler starts its work.
  changed();
  if (onClick) onClick();
}

void DateTimePicker::setDate(DateTime date) {
  date_ = std::trunc(date);
  changed();
}

void DateTimePicker::setMaxDate(DateTime date) {
  maxDate_ = std::trunc(date);
  changed();
}

RadioGroup::RadioGroup(std::string name, Control* parent, Geometry geometry, std::vector<std::string> items,
                       int columns)
    : Control(std::move(name), parent, geometry), items_(std::move(items)), columns_(columns) {}

void RadioGroup::setItemIndex(int index) {
  // With two items, 0 and 1 are kept, while 2 or -5 clears the selection to -1.
  itemIndex_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
  changed();
}

void ProgressBar::setMax(int max) {
  // A max below min is raised to min, which also keeps the bounds valid for the clamp in
  // setPosition.
  max_ = std::max(max, min_);
  position_ = std::min(position_, max_);
  changed();
}

void ProgressBar::setPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  changed();
}

void Memo::clear() {
  lines_.clear();
  changed();
}

void Memo::add(std::string line) {
  lines_.push_back(std::move(line));
  changed();
}

void DirectoryEdit::setText(std::string text) {
  text_ = std::move(text);
  changed();
}

void DirectoryEdit::setInitialDir(std::string folder) {
  initialDir_ = std::move(folder);
  changed();
}

bool DirectoryEdit::applyChoice(const std::optional<std::string>& chosen) {
  bool accept = chosen.has_value();
  const std::string folder = chosen.value_or(std::string());
  // A cancelled dialog reaches the handler too, with an empty folder and accept already false; a
  // handler must not turn it to true.
  if (onAfterDialog) onAfterDialog(folder, accept);
  if (!accept) return false;
  // Both fields are written directly, so the observer is called once for the pair.
  text_ = folder;
  initialDir_ = folder;
  changed();
  return true;
}

}  // namespace dorven::app
