/*
 * Refuses a run, by throwing RunRefusal, while another program still uses the data in a folder.
 * One check looks for record locks on the engine's lock files, the other for table files and lock
 * files that are held open. Both search the folder with findFiles and probe just the entries
 * found. The name patterns are appended to `folder` directly, so it must end in a separator.
 */
#include "app/DataInUse.h"

#include <iterator>

#include "app/RunRefusal.h"
#include "platform/FileError.h"
#include "platform/FileFunctions.h"
#include "platform/NameCase.h"
#include "platform/RecordLockProbe.h"

namespace dorven::app {

namespace {

// The engine's lock files: one for the folder, one for its users.
constexpr const char* kEngineLockFiles[] = {"PARADOX.LCK", "PDOXUSRS.LCK"};

bool isEngineLockFile(const std::string& name) {
  for (const char* lockFile : kEngineLockFiles)
    if (platform::sameNameIgnoringCase(name, lockFile)) return true;
  return false;
}

// The names that find a table's family: its name with any extension.
std::string familyPattern(const std::string& table) { return table.substr(0, table.rfind('.')) + ".*"; }

}  // namespace

void RefuseWhileDorvenhallUsesTheData(platform::Storage& storage, const platform::DriveMap& drives,
                                      const std::string& folder) {
  try {
    for (const platform::FoundEntry& entry : platform::findFiles(storage, drives, folder + "*.LCK", 0)) {
      // The name is compared first, so other .LCK files are not probed.
      if (!isEngineLockFile(entry.name) || !platform::recordLockedByAnother(storage, drives, folder + entry.name))
        continue;
      throw RunRefusal("Dorvenhall is still using the data in " + folder + " (" + entry.name +
                       " is locked): please close down Dorvenhall on every computer, then try again");
    }
  } catch (const platform::FileError& error) {
    // An answer that cannot be had counts as a refusal, so the run does not go ahead on a guess.
    throw RunRefusal("Whether Dorvenhall is still using the data in " + folder +
                     " cannot be told: " + error.what());
  }
}

void RefuseWhileAnotherProgramHoldsTheTables(platform::Storage& storage, const platform::DriveMap& drives,
                                             const std::string& folder, const std::vector<std::string>& tables) {
  std::vector<std::string> patterns;
  // "APPRES.DB" becomes "APPRES.*", which also finds APPRES.PX and APPRES.MB. A name without a dot
  // is kept whole before ".*" is added.
  for (const std::string& table : tables) patterns.push_back(familyPattern(table));
  patterns.insert(patterns.end(), std::begin(kEngineLockFiles), std::end(kEngineLockFiles));
  // Declared outside the try so that the handler for IoError can name the file being probed.
  std::string file;
  try {
    for (const std::string& pattern : patterns) {
      for (const platform::FoundEntry& entry : platform::findFiles(storage, drives, folder + pattern, platform::faHidden)) {
        file = folder + entry.name;
        if (!storage.heldOpenByAnother(drives.hostPath(file))) continue;
        throw RunRefusal(file + " is in use by another program: please close down Dorvenhall on every computer "
                         "(and any other program that has the file open), then try again");
      }
    }
  } catch (const platform::FileError& error) {
    throw RunRefusal("Whether another program is using the data in " + folder + " cannot be told: " + error.what());
  } catch (const platform::IoError& error) {
    throw RunRefusal("Whether another program is using " + file + " cannot be told: " + error.reason());
  }
}

}  // namespace dorven::app
