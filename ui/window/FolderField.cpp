/*
 * Builds a read-only line with a button beside it, and passes presses of the button on to whatever
 * function chooseRequested holds at that moment.
 */
#include "ui/window/FolderField.h"

#include <QHBoxLayout>
#include <QStyle>

namespace dorven::ui {

FolderField::FolderField(QWidget* parent)
    : QWidget(parent), line_(new QLineEdit(this)), button_(new QToolButton(this)) {
  line_->setReadOnly(true);
  button_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  button_->setToolTip(QStringLiteral("Choose a folder"));
  button_->setFocusPolicy(Qt::StrongFocus);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(line_, 1);
  layout->addWidget(button_);
  button_->setFixedWidth(24);
  setFocusProxy(line_);

  connect(button_, &QToolButton::clicked, this, [this] {
    if (chooseRequested) chooseRequested();
  });
}

void FolderField::setText(const QString& text) {
  line_->setText(text);
  // setText leaves the cursor at the end, which would scroll a long path's start out of view.
  line_->setCursorPosition(0);
}

}  // namespace dorven::ui
