#include "app/DataInUse.h"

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

}  // namespace

void RefuseWhileDorvenhallUsesTheData(platform::Storage& storage, const platform::DriveMap& drives,
                                      const std::string& folder) {
  try {
    for (const platform::FoundEntry& entry : platform::findFiles(storage, drives, folder + "*.LCK", 0)) {
      if (!isEngineLockFile(entry.name) || !platform::recordLockedByAnother(storage, drives, folder + entry.name))
        continue;
      throw RunRefusal("Dorvenhall is still using the data in " + folder + " (" + entry.name +
                       " is locked): please close down Dorvenhall on every computer, then try again");
    }
  } catch (const platform::FileError& error) {
    throw RunRefusal("Whether Dorvenhall is still using the data in " + folder +
                     " cannot be told: " + error.what());
  }
}

}  // namespace dorven::app
