// dorvenconv: the conversion utility's window. Takes no arguments.

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app/Mainmenu.h"
#include "platform/Clock.h"
#include "platform/DriveMap.h"
#include "platform/ProgramPath.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtDialogs.h"

int main(int argc, char** argv) {
  using namespace dorven;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(app::WindowLook::applicationTitle));
  try {
    const platform::DriveMap drives = platform::hostDriveMap();
    ui::QtDialogs dialogs(drives);
    app::TMain main(app::MainEnvironment{drives, platform::hostStorage(), platform::systemClock(), dialogs,
                                         drives.drivePath(platform::programPath())});
    ui::MainWindow window(main);
    dialogs.setWindow(&window);
    // Start-up fills every control before the window is first shown; a box
    // of start-up brings the window up with it, filled as far as it got.
    main.FormCreate();
    window.show();
    return QApplication::exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QString::fromUtf8(app::WindowLook::applicationTitle),
                          QString::fromStdString(error.what()));
    return 1;
  }
}
