/*
 * Puts the program's messages, questions and folder choice on screen with modal Qt boxes.
 * Messages, errors and questions go through showBox, which brings up the hidden window, normalises
 * line breaks and blocks until a button is pressed. An exception from the folder chooser ends in
 * the same error box and counts as no choice. The cursor and event-loop calls keep a little state
 * between calls, so a run may repeat them freely.
 */
#include "ui/window/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app/Mainmenu.h"

namespace dorven::ui {

namespace {

// The window's texts break lines with a carriage return.
QString boxText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // The pair goes first: were lone returns replaced first, "a\r\nb" would become "a\n\nb" and show
  // an extra blank line.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

}  // namespace

int QtDialogs::showBox(QMessageBox::Icon icon, const char* title, const std::string& text,
                       QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  if (window_ != nullptr && !window_->isVisible()) window_->show();
  QMessageBox box(icon, QString::fromUtf8(title), boxText(text), buttons, window_);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return box.exec();
}

QtDialogs::QtDialogs(const platform::DriveMap& drives, FolderChooser chooser,
                     std::chrono::milliseconds eventLoopEvery)
    : drives_(drives), chooser_(std::move(chooser)), eventLoopEvery_(eventLoopEvery) {}

void QtDialogs::showMessage(const std::string& text) {
  showBox(QMessageBox::NoIcon, app::WindowLook::applicationTitle, text, QMessageBox::Ok);
}

void QtDialogs::showError(const std::string& message) {
  showBox(QMessageBox::Critical, app::WindowLook::applicationTitle, message, QMessageBox::Ok);
}

bool QtDialogs::askYesNo(const std::string& text, app::Answer defaultAnswer) {
  return showBox(QMessageBox::Question, "Confirm", text, QMessageBox::Yes | QMessageBox::No,
                 defaultAnswer == app::Answer::No ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

std::optional<std::string> QtDialogs::chooseFolder(const std::string& initialFolder) {
  try {
    return chooser_(window_, drives_, initialFolder);
  } catch (const std::exception& error) {
    showError(error.what());
    return std::nullopt;
  }
}

// Balanced, so that a run that sets the hourglass twice needs one restore.
void QtDialogs::setCursor(app::Cursor cursor) {
  const bool busy = cursor == app::Cursor::Busy;
  // Qt stacks override cursors, so a second push for Busy, Busy, Normal would leave the hourglass
  // on.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void QtDialogs::keepResponsive() {
  const auto now = std::chrono::steady_clock::now();
  if (now - eventLoopLastRan_ < eventLoopEvery_) return;
  QCoreApplication::processEvents();
  // The clock is read again so that time spent on events doesn't count: after 30 ms of events, the
  // next turn still waits the full interval.
  eventLoopLastRan_ = std::chrono::steady_clock::now();
}

}  // namespace dorven::ui
