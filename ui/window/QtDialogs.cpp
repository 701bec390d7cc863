#include "ui/window/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <exception>

#include "app/Mainmenu.h"

namespace dorven::ui {

namespace {

// The window's texts break lines with a carriage return.
QString boxText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

int showBox(QWidget* window, QMessageBox::Icon icon, const char* title, const std::string& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
  QMessageBox box(icon, QString::fromUtf8(title), boxText(text), buttons, window);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return box.exec();
}

}  // namespace

std::optional<std::filesystem::path> chooseFolderWithPlatformDialog(QWidget* parent,
                                                                    const std::filesystem::path& startFolder) {
  const QString chosen =
      QFileDialog::getExistingDirectory(parent, QString(), QString::fromStdString(startFolder.string()));
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.toStdString());
}

QtDialogs::QtDialogs(const platform::DriveMap& drives, FolderChooser chooser)
    : drives_(drives), chooser_(std::move(chooser)) {}

void QtDialogs::showMessage(const std::string& text) {
  showBox(window_, QMessageBox::NoIcon, app::WindowLook::applicationTitle, text, QMessageBox::Ok);
}

void QtDialogs::showError(const std::string& message) {
  showBox(window_, QMessageBox::Critical, app::WindowLook::applicationTitle, message, QMessageBox::Ok);
}

bool QtDialogs::askYesNo(const std::string& text, app::Answer defaultAnswer) {
  return showBox(window_, QMessageBox::Question, "Confirm", text, QMessageBox::Yes | QMessageBox::No,
                 defaultAnswer == app::Answer::No ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

std::optional<std::string> QtDialogs::chooseFolder(const std::string& initialFolder) {
  std::filesystem::path start;
  try {
    start = drives_.hostPath(initialFolder);
  } catch (const std::exception&) {
    // A start that no drive reaches: the chooser starts where it likes.
  }
  const std::optional<std::filesystem::path> chosen = chooser_(window_, start);
  if (!chosen) return std::nullopt;
  try {
    return drives_.drivePath(*chosen);
  } catch (const std::exception& error) {
    showError(error.what());
    return std::nullopt;
  }
}

// Balanced, so that a run that sets the hourglass twice needs one restore.
void QtDialogs::setCursor(app::Cursor cursor) {
  const bool busy = cursor == app::Cursor::Busy;
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

}  // namespace dorven::ui
