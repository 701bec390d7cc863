#pragma once
// The window of dorvenconv: a Qt Widgets view of TMain. Every control of TMain
// gets the matching widget at its place and size; each widget follows its
// control through the control's observer (the log and the bars are repainted
// at once, since a run keeps the thread busy), and the user's clicks, ticks,
// dates and folder requests go back to TMain's handlers. Each widget carries
// its control's name as object name ("DirectoryEdit1" is a FolderField).
// TMain must outlive the view; the view closes when TMain hides its form.
//
// While TMain's form is disabled (a run holds the thread) every control is
// disabled, so the input the user makes meanwhile is dropped rather than
// delivered once the run ends, and a close from the title bar or the session
// is refused. The boxes a run shows stay answerable: they belong to the
// window, not to the disabled area of its controls.

#include <QButtonGroup>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QWidget>
#include <map>

#include "app/Mainmenu.h"
#include "app/ViewControls.h"

namespace dorven::ui {

class FolderField;

class MainWindow : public QWidget {
 public:
  explicit MainWindow(app::TMain& main);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool runInProgress() const { return !main_.Form.enabled(); }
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
  app::ViewControls kinds_;  // TMain's controls by kind
  QWidget* controls_ = nullptr;  // the client area, parent of every control
  std::map<const app::Control*, QWidget*> widgets_;
  QButtonGroup* debitChoice_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  std::size_t shownLogLines_ = 0;
};

}  // namespace dorven::ui
