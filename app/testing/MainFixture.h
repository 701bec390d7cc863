#pragma once
// For tests: a main window over scratch drives. Drive C holds the program with
// its template folder (C:\PROGS\CONV\EMPTYFILES with the three tables a
// prepared target needs); drive D holds version 2 data at D:\DATA. Nothing is
// created until the test calls FormCreate.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Mainmenu.h"
#include "app/testing/FakeDialogs.h"
#include "platform/Storage.h"
#include "platform/testing/ScratchFolder.h"

namespace dorven::app::testing {

class MainFixture : public ::testing::Test {
 protected:
  MainFixture()
      : c_(scratch_.folder("c")),
        d_(scratch_.folder("d")),
        drives_({{'C', c_}, {'D', d_}}),
        clock_({{2016, 5, 10}, {14, 3, 27}}) {
    templates_ = scratch_.folder("c/PROGS/CONV/EMPTYFILES");
    for (const char* table : {"APPCHG.DB", "APPCHGST.DB", "APPWAIT.DB", "APPRES.DB"})
      scratch_.file(std::string("c/PROGS/CONV/EMPTYFILES/") + table, std::string("template ") + table);
    old_ = scratch_.folder("d/DATA");
    scratch_.file("d/DATA/APPRES.DB", "old residents");
    scratch_.file("d/DATA/DORVENP.INI", "[Path]\r\nOwn=1\r\n");
  }

  TMain& main() {
    if (!main_) main_ = std::make_unique<TMain>(MainEnvironment{drives_, *storage_, clock_, dialogs_, kProgram});
    return *main_;
  }

  // Start-up without the installed settings file, both folders chosen by hand
  // and the three preconditions ticked: the window is ready to convert.
  TMain& readyWindow(const std::string& target = "D:\\NEW") {
    scratch_.folder("d/NEW");
    TMain& window = main();
    window.FormCreate(FolderSetUp::Skip);
    window.CheckBox1.setChecked(true);
    window.CheckBox2.setChecked(true);
    window.CheckBox3.setChecked(true);
    dialogs_.folders = {"D:\\DATA", target};
    window.ChooseFolder(window.DirectoryEdit1);
    window.ChooseFolder(window.DirectoryEdit2);
    dialogs_.events.clear();
    return window;
  }

  static constexpr const char* kProgram = "C:\\PROGS\\CONV\\dorvenconv.exe";

  platform::testing::ScratchFolder scratch_;
  std::filesystem::path c_;
  std::filesystem::path d_;
  std::filesystem::path templates_;
  std::filesystem::path old_;
  platform::DriveMap drives_;
  // The windows' storage: the host's unless a test puts its own before main().
  platform::Storage* storage_ = &platform::hostStorage();
  FixedClock clock_;
  FakeDialogs dialogs_;
  std::unique_ptr<TMain> main_;
};

}  // namespace dorven::app::testing
