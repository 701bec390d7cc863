// The nine tables whose layout did not change, carried over last.

#include "app/FolderChecks.h"
#include "app/Mainmenu.h"
#include "tables/IdenticalTables.h"

namespace dorven::app {

namespace {

// The copy's view of the window: the old folder, the log and ProgressBar2.
class WindowForCopy : public tables::CopyWindow {
 public:
  explicit WindowForCopy(TMain& main) : main_(main) {}

  bool OldTableExists(const std::string& fileName) override {
    return FileExistsAt(main_.Environment().storage, main_.Environment().drives,
                        main_.RunSettings.OldDataDir + fileName);
  }
  void DoLog(std::string_view text, bool Started) override { main_.DoLog(text, Started); }
  void SetProgress(int position) override { main_.ProgressBar2.setPosition(position); }

 private:
  TMain& main_;
};

}  // namespace

void TMain::CopyIdenticalTables() {
  WindowForCopy window(*this);
  tables::CopyIdenticalTables(*this, window);
}

}  // namespace dorven::app
