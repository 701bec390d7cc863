#pragma once
// The window of dorvenconv: a Qt Widgets view of TMain. Every control of TMain
// gets the matching widget at its place and size; each widget follows its
// control through the control's observer (the log and the bars are repainted
// at once, since a run keeps the thread busy), and the user's clicks, ticks,
// dates and folder requests go back to TMain's handlers. Each widget carries
// its control's name as object name ("DirectoryEdit1" is a FolderField).
// TMain must outlive the view; the view closes when TMain hides its form.

#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QWidget>
#include <map>

#include "app/Mainmenu.h"

namespace dorven::ui {

class FolderField;

class MainWindow : public QWidget {
 public:
  explicit MainWindow(app::TMain& main);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

 private:
  void applyWindowLook();
  void createControls();
  void connectHandlers();
  void mirrorControls();
  void setKeyboardOrder();

  QWidget* parentOf(const app::Control& control) const;
  template <typename Widget>
  Widget* place(Widget* widget, const app::Control& control);
  template <typename Sync>
  void mirror(app::Control& control, Sync sync);
  void showLog();

  app::TMain& main_;
  std::map<const app::Control*, QWidget*> widgets_;
  QButtonGroup* debitChoice_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  std::size_t shownLogLines_ = 0;
};

}  // namespace dorven::ui
