// The old data's settings file (DORVENP.INI): the company's settings, which
// the new data must never lose in silence. It is checked before the old folder
// changes and copied beside the templates where the run has always copied it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Mainmenu.h"
#include "app/RunRefusal.h"
#include "platform/FileError.h"
#include "platform/FileFunctions.h"
#include "platform/Storage.h"

namespace dorven::app {

namespace {

constexpr const char* kUnreadable = "the settings file of the old data cannot be read: ";

// Reads the whole file, so that a read failure shows here and not at the copy.
void readWhole(platform::Storage& storage, const std::filesystem::path& file) {
  const auto opened = storage.openRead(file);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened->size()));
  opened->readAt(0, bytes);
}

}  // namespace

// A folder without a settings file has nothing to keep: the marker makes the
// new one.
void TMain::CheckSettingsFile() {
  const std::string source = settingsFileOf(RunSettings.OldDataDir);
  try {
    const std::filesystem::path host = env_.drives.hostPath(source);
    if (Database1.storage().exists(host)) readWhole(Database1.storage(), host);
  } catch (const platform::IoError& error) {
    throw RunRefusal(kUnreadable + std::string(error.what()));
  } catch (const platform::FileError& error) {
    throw RunRefusal(kUnreadable + std::string(error.what()));
  }
}

// The target was emptied and filled just before: a settings file there is
// the templates' own, kept as it is.
void TMain::CopySettingsFile() {
  platform::FileSearch search =
      platform::findFirst(env_.storage, env_.drives, settingsFileOf(RunSettings.OldDataDir), platform::faAnyFile);
  for (bool found = search.found(); found; found = search.findNext()) {
    const std::string target = RunSettings.NewDataDir + search.entry().name;
    if (platform::fileExists(env_.storage, env_.drives, target)) continue;
    platform::copyFile(env_.storage, env_.drives, RunSettings.OldDataDir + search.entry().name, target);
  }
  search.findClose();
}

}  // namespace dorven::app
