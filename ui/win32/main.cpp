// dorvenconv.exe: the conversion utility's window on Windows. Takes no arguments.

#include <windows.h>
#include <objbase.h>

#include <exception>

#include "app/Mainmenu.h"
#include "platform/Clock.h"
#include "platform/DriveMap.h"
#include "platform/ProgramPath.h"
#include "platform/Storage.h"
#include "ui/win32/WideText.h"
#include "ui/win32/Win32Dialogs.h"
#include "ui/win32/Win32Window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace dorven;
  // The folder chooser is a COM object of the shell.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  int status = 1;
  try {
    const platform::DriveMap drives = platform::hostDriveMap();
    ui::Win32Dialogs dialogs(drives);
    app::TMain main(app::MainEnvironment{drives, platform::hostStorage(), platform::systemClock(), dialogs,
                                         drives.drivePath(platform::programPath())});
    ui::Win32Window window(main);
    dialogs.setWindow(window.handle());
    // Start-up fills every control before the window is first shown; a box
    // of start-up brings the window up with it, filled as far as it got.
    main.FormCreate();
    window.show();
    status = window.runMessageLoop();
  } catch (const std::exception& error) {
    MessageBoxW(nullptr, ui::wide(error.what()).c_str(), ui::wide(app::WindowLook::applicationTitle).c_str(),
                MB_OK | MB_ICONERROR);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
