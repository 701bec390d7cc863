#pragma once
// A folder field that cannot be typed into: a read-only line showing the
// folder and a button at its right that asks for a folder chooser. The field
// only shows and asks; what is chosen is decided by whoever handles
// chooseRequested.

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace dorven::ui {

class FolderField : public QWidget {
 public:
  explicit FolderField(QWidget* parent);

  void setText(const QString& text);
  QLineEdit* line() const { return line_; }
  QToolButton* chooseButton() const { return button_; }

  // Called when the button is pressed.
  std::function<void()> chooseRequested;

 private:
  QLineEdit* line_;
  QToolButton* button_;
};

}  // namespace dorven::ui
