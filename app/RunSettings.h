#pragma once
// The folders and choices that every step of a run reads. The start-up and
// the folder handlers set the folders; each run sets the dates and codes anew
// before any step reads them.

#include <string>

#include "common/DateTime.h"

namespace dorven::app {

// The data's settings file, in the old folder and in the target.
inline constexpr const char* kSettingsFileName = "DORVENP.INI";

struct RunSettings {
  std::string OldDataDir;     // drive path of the version 2 data, ending in one backslash
  std::string NewDataDir;     // drive path of the version 4 data, ending in one backslash
  std::string EmptyFilesDir;  // the program's folder, "EMPTYFILES" and a backslash
  DateTime LedgerStartDate = 0;
  DateTime QueryStartDate = 0;
  DateTime LedgerStartMonthEnd = 0;
  bool DebitOnFirst = true;
  std::string DebitFrequencyCode;  // "MSTA" or "MEND"
  std::string DebitFrequencyText;
};

}  // namespace dorven::app
