#include "engine/FamilyRewrite.h"

#include "engine/AsciiCase.h"
#include "engine/Errors.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace dorven::engine {

namespace {

namespace fs = std::filesystem;

constexpr const char* kScratch = ".dvnew";
constexpr const char* kBackup = ".dvold";
constexpr const char* kJournal = ".dvjournal";
constexpr const char* kJournalTitle = "dorven family rewrite";
constexpr const char* kJournalEnd = "end";

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The table base name of a family file name: "NAME.DB" -> "NAME".
std::string baseOf(const std::string& fileName) {
  return fileName.substr(0, fileName.rfind('.'));
}

// Names are matched as the tables' home file system matches them, without
// regard to case, so that "biolife.db" belongs to table "BIOLIFE".
bool belongsTo(const std::string& fileName, const std::string& base) {
  return fileName.find('.') != std::string::npos && lowerAscii(baseOf(fileName)) == lowerAscii(base);
}

// The folder's file names. The Storage has no listing call; listing reads
// nothing and changes nothing, so it goes to the host directly.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::error_code error;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  if (error) throw platform::IoError(folder, "list failed: " + error.message());
  return names;
}

const char* keyword(RewriteStep::Kind kind) {
  switch (kind) {
    case RewriteStep::Kind::Replace: return "replace";
    case RewriteStep::Kind::Add: return "add";
    case RewriteStep::Kind::Remove: return "remove";
  }
  return "";
}

std::string journalText(const std::vector<RewriteStep>& steps) {
  std::string text = std::string(kJournalTitle) + "\n";
  for (const RewriteStep& step : steps) text += std::string(keyword(step.kind)) + " " + step.name + "\n";
  return text + kJournalEnd + "\n";
}

std::string readWhole(platform::Storage& storage, const fs::path& path) {
  auto file = storage.openRead(path);
  std::string text(static_cast<std::size_t>(file->size()), '\0');
  std::size_t got = file->readAt(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
  text.resize(got);
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The steps of a finished journal, or nothing for one cut short while it was written.
std::optional<std::vector<RewriteStep>> readJournal(platform::Storage& storage, const fs::path& path,
                                                    const std::string& base) {
  std::string text = readWhole(storage, path);
  if (!endsWith(text, std::string("\n") + kJournalEnd + "\n")) return std::nullopt;
  std::vector<std::string> lines = linesOf(text);
  if (lines.front() != kJournalTitle) throw CorruptFileError(path, "not a rewrite journal");
  std::vector<RewriteStep> steps;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    std::string name = space == std::string::npos ? "" : line.substr(space + 1);
    auto kind = word == "replace" ? RewriteStep::Kind::Replace
                : word == "add"   ? RewriteStep::Kind::Add
                : word == "remove" ? RewriteStep::Kind::Remove
                                   : throw CorruptFileError(path, "line " + std::to_string(i + 1) + ": unknown step \"" + word + "\"");
    if (!belongsTo(name, base) || name.find('/') != std::string::npos)
      throw CorruptFileError(path, "line " + std::to_string(i + 1) + ": \"" + name + "\" is not a file of the table");
    steps.push_back({kind, name});
  }
  return steps;
}

// Puts the old table back: repeatable, so a crash in the middle is undone by running it again.
void undo(platform::Storage& storage, const fs::path& folder, const fs::path& journal,
          const std::vector<RewriteStep>& steps) {
  for (const RewriteStep& step : steps) {
    fs::path file = folder / step.name;
    fs::path backup = folder / (step.name + kBackup);
    if (step.kind == RewriteStep::Kind::Add)
      storage.remove(file);
    else if (storage.exists(backup))
      storage.rename(backup, file);
    if (step.kind != RewriteStep::Kind::Remove) storage.remove(folder / (step.name + kScratch));
  }
  storage.syncFolder(folder);
  storage.remove(journal);
  storage.syncFolder(folder);
}

}  // namespace

FamilyRewrite::FamilyRewrite(platform::Storage& storage, std::filesystem::path folder, std::string tableBaseName)
    : storage_(storage), folder_(std::move(folder)), base_(std::move(tableBaseName)) {}

FamilyRewrite::~FamilyRewrite() {
  if (finished_) return;
  try {
    deleteScratch();
  } catch (...) {
    // Leftover scratch is harmless: the next recovery deletes it.
  }
}

std::filesystem::path FamilyRewrite::inFolder(const std::string& name) const { return folder_ / name; }

void FamilyRewrite::requireMember(const std::string& finalName) const {
  if (!belongsTo(finalName, base_) || finalName.find('/') != std::string::npos)
    throw std::invalid_argument("\"" + finalName + "\" is not a file of table " + base_);
}

std::filesystem::path FamilyRewrite::stage(const std::string& finalName) {
  requireMember(finalName);
  if (std::find(staged_.begin(), staged_.end(), finalName) == staged_.end()) staged_.push_back(finalName);
  return inFolder(finalName + kScratch);
}

std::filesystem::path FamilyRewrite::workFile(const std::string& finalName, const std::string& tag) const {
  requireMember(finalName);
  return inFolder(finalName + "-" + tag + kScratch);
}

void FamilyRewrite::removeOnCommit(const std::string& finalName) {
  if (!belongsTo(finalName, base_) || finalName.find('/') != std::string::npos)
    throw std::invalid_argument("\"" + finalName + "\" is not a file of table " + base_);
  removed_.push_back(finalName);
}

void FamilyRewrite::commit() {
  if (finished_) throw std::logic_error("FamilyRewrite of " + base_ + " committed twice");
  finished_ = true;
  try {
    for (const std::string& name : staged_) storage_.openWrite(inFolder(name + kScratch), platform::OpenMode::Existing)->sync();
    steps_ = plan();
    writeJournal();
    moveIntoPlace();
    storage_.remove(inFolder(base_ + kJournal));
    storage_.syncFolder(folder_);
  } catch (...) {
    undoAfterFailure();
    throw;
  }
  deleteBackups();
}

std::vector<RewriteStep> FamilyRewrite::plan() {
  std::vector<RewriteStep> steps;
  for (const std::string& name : staged_)
    steps.push_back({storage_.exists(inFolder(name)) ? RewriteStep::Kind::Replace : RewriteStep::Kind::Add, name});
  for (const std::string& name : removed_)
    if (storage_.exists(inFolder(name))) steps.push_back({RewriteStep::Kind::Remove, name});
  return steps;
}

void FamilyRewrite::writeJournal() {
  std::string text = journalText(steps_);
  auto journal = storage_.openWrite(inFolder(base_ + kJournal), platform::OpenMode::CreateNew);
  journalStarted_ = true;
  journal->writeAt(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  journal->sync();
  storage_.syncFolder(folder_);
}

void FamilyRewrite::moveIntoPlace() {
  for (const RewriteStep& step : steps_) {
    if (step.kind != RewriteStep::Kind::Add) storage_.rename(inFolder(step.name), inFolder(step.name + kBackup));
    if (step.kind != RewriteStep::Kind::Remove) storage_.rename(inFolder(step.name + kScratch), inFolder(step.name));
  }
  storage_.syncFolder(folder_);
}

void FamilyRewrite::undoAfterFailure() {
  try {
    if (!journalStarted_) {
      deleteScratch();
      return;
    }
    fs::path journal = inFolder(base_ + kJournal);
    // A failed sync after the journal's deletion leaves it unknown whether
    // the deletion lasts: write it again before undoing under it.
    if (!storage_.exists(journal)) writeJournal();
    undo(storage_, folder_, journal, steps_);
  } catch (...) {
    // What could not be undone here, recoverFamily undoes by the journal.
  }
}

void FamilyRewrite::deleteScratch() {
  for (const std::string& name : staged_) storage_.remove(inFolder(name + kScratch));
}

void FamilyRewrite::deleteBackups() {
  for (const RewriteStep& step : steps_) {
    if (step.kind == RewriteStep::Kind::Add) continue;
    try {
      storage_.remove(inFolder(step.name + kBackup));
    } catch (const platform::IoError&) {
      // The new table stands; the backup is a leftover for the next recovery.
    }
  }
}

void recoverFamily(platform::Storage& storage, const std::filesystem::path& folder, const std::string& tableBaseName) {
  std::vector<std::string> names = namesIn(folder);
  for (const std::string& name : names) {
    if (lowerAscii(name) != lowerAscii(tableBaseName + kJournal)) continue;
    fs::path journal = folder / name;
    if (auto steps = readJournal(storage, journal, tableBaseName)) {
      undo(storage, folder, journal, *steps);
    } else {
      storage.remove(journal);
      storage.syncFolder(folder);
    }
  }
  for (const std::string& name : names) {
    bool leftover = endsWith(name, kScratch) || endsWith(name, kBackup);
    if (leftover && belongsTo(baseOf(name), tableBaseName) && storage.exists(folder / name))
      storage.remove(folder / name);
  }
}

void recoverFolder(platform::Storage& storage, const std::filesystem::path& folder) {
  std::map<std::string, std::string> tables;  // lower-case base -> base as found
  for (const std::string& name : namesIn(folder)) {
    std::string base;
    if (endsWith(name, kJournal))
      base = baseOf(name);
    else if (endsWith(name, kScratch) || endsWith(name, kBackup))
      base = baseOf(baseOf(name));
    else
      continue;
    tables.emplace(lowerAscii(base), base);
  }
  for (const auto& [key, base] : tables) recoverFamily(storage, folder, base);
}

}  // namespace dorven::engine
