#pragma once
// dorvenconv-cli convert: the window's conversion run without a screen. The
// folders come from --old and --new (host folders), the choices from options,
// and the three preconditions count as ticked. Standard output carries the
// log lines, the messages ("Message: ") and the questions with their answers
// ("Confirm: "); the error that ends the work goes to standard error
// ("Error: "); a progress bar is drawn there only when it is a terminal.
//
// Exit status: 0 done, 1 an error ended the work, 2 wrong usage, 3 no run took
// place (a question answered No, a folder refused or in use, a target the user
// may not write to, the template folder missing, the target not ready), 4 the run finished without balancing (its
// check found differences or could not be completed, or the archiving asked
// for was undone): no conversion mark, and a "Warning: " line on standard
// error naming the report.

#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "platform/Clock.h"
#include "platform/DriveMap.h"
#include "platform/Storage.h"

namespace dorven::ui {

inline constexpr int kExitNoRun = 3;

// Where the command runs: the drive map for host folders, the storage of its
// files and folders, the clock, the drive path of the program (its folder
// holds EMPTYFILES), and the terminal.
struct ConvertContext {
  const platform::DriveMap& drives;
  platform::Storage& storage;
  const platform::Clock& clock;
  std::string programDrivePath;
  std::istream& in;
  bool inIsTerminal = false;   // questions without --yes are asked only then
  bool errIsTerminal = false;  // the progress bar is drawn only then
};

int runConvert(const ConvertContext& context, std::span<const std::string> args, std::ostream& out,
               std::ostream& err);

// The same on the host: its drive map and clock, this program, the process's
// standard input and terminals, with the files of storage.
int runConvert(platform::Storage& storage, std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace dorven::ui
