#include "app/TargetFolderContents.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "app/Reconciliation.h"
#include "app/RunSettings.h"
#include "engine/SecondaryIndex.h"
#include "platform/FolderIdentity.h"
#include "platform/FolderLock.h"
#include "platform/NameCase.h"

namespace dorven::app {

namespace {

// Extensions of the Paradox files that belong to a table or to the engine
// keeping a data folder; the secondary indexes are told by their pattern.
constexpr const char* kCompanionExtensions[] = {"DB", "MB", "PX", "VAL", "TV", "TVF", "FAM", "LCK", "NET"};

constexpr const char* kConversionFiles[] = {kSettingsFileName, kReportFileName, platform::kFolderLockFileName};

// Extensions of what a crash-safe rewrite or an archive move keeps for a
// moment beside the tables, left behind only by a run that was killed.
constexpr const char* kRewriteExtensions[] = {"dvnew", "dvold", "dvjournal", "dvarc", "dvplan"};

// How many names of the other files the question shows.
constexpr std::size_t kNamesShown = 3;

}  // namespace

bool IsTableOrCompanionFile(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  const auto same = [name](const char* known) { return platform::sameNameIgnoringCase(name, known); };
  if (std::any_of(std::begin(kConversionFiles), std::end(kConversionFiles), same)) return true;
  // The settings file is rewritten through this name beside it.
  if (same((std::string(kSettingsFileName) + ".tmp").c_str())) return true;
  const std::string_view probe = platform::kProbeFilePrefix;
  if (name.size() > probe.size() && platform::sameNameIgnoringCase(name.substr(0, probe.size()), probe)) return true;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  const auto sameExtension = [extension](const char* known) {
    return platform::sameNameIgnoringCase(extension, known);
  };
  return std::any_of(std::begin(kCompanionExtensions), std::end(kCompanionExtensions), sameExtension) ||
         std::any_of(std::begin(kRewriteExtensions), std::end(kRewriteExtensions), sameExtension) ||
         engine::isSecondaryIndexFile(std::string(name));
}

std::string DeletionQuestion(const std::string& folder, const std::vector<std::string>& otherFiles) {
  std::string question =
      "Any existing files in the destination folder will be deleted\r"
      "and replaced by new Dorvenhall files.\r"
      "Folder: " +
      folder + "\r";
  if (!otherFiles.empty()) {
    question += "It also holds " + std::to_string(otherFiles.size()) + " other files: ";
    for (std::size_t i = 0; i < std::min(otherFiles.size(), kNamesShown); ++i)
      question += (i == 0 ? "" : ", ") + otherFiles[i];
    if (otherFiles.size() > kNamesShown) question += ", ...";
    question += "\r";
  }
  return question + "Are you sure ?";
}

std::string DeletedFileLogLine(const std::string& name) { return "Deleted from the target folder: " + name; }

std::string DeletedFilesReportSection(const std::vector<std::string>& deleted) {
  if (deleted.empty()) return {};
  std::string section = "\r\nDeleted from the target folder before the conversion (not tables)\r\n";
  for (const std::string& name : deleted) section += "  " + name + "\r\n";
  return section;
}

}  // namespace dorven::app
