#include "app/ArchiveMove.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <sstream>
#include <utility>

#include "engine/FamilyCopy.h"
#include "engine/FamilyRewrite.h"
#include "engine/FileStamp.h"
#include "platform/AsciiCase.h"
#include "tables/OpenTables.h"

namespace dorven::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCopySuffix = ".dvarc";
constexpr const char* kEnd = "end";
constexpr std::size_t kChunk = 1 << 20;

std::string baseOf(const std::string& tableName) { return tableName.substr(0, tableName.find('.')); }

bool endsWithNoCase(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         platform::lowerAscii(text.substr(text.size() - end.size())) == platform::lowerAscii(end);
}

// A file of one of the tables as the plan records its copy.
struct CopiedFile {
  std::string name;
  engine::FileStamp stamp;
};

// Returns the stamp of what was copied, taken on the way.
engine::FileStamp copyFile(platform::Storage& storage, const fs::path& from, const fs::path& to) {
  const auto source = storage.openRead(from);
  const auto target = storage.openWrite(to, platform::OpenMode::CreateOrTruncate);
  std::vector<std::uint8_t> buffer(kChunk);
  engine::StampBuilder stamp;
  for (std::uint64_t offset = 0; offset < source->size();) {
    const std::size_t read = source->readAt(offset, buffer);
    if (read == 0) break;
    const std::span<const std::uint8_t> piece(buffer.data(), read);
    target->writeAt(offset, piece);
    stamp.add(piece);
    offset += read;
  }
  target->sync();
  return stamp.stamp();
}

std::string readAll(platform::Storage& storage, const fs::path& file) {
  const auto source = storage.openRead(file);
  std::string text(source->size(), '\0');
  const std::size_t read =
      source->readAt(0, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
  text.resize(read);
  return text;
}

std::string planText(const ArchivePlan& plan, const std::vector<CopiedFile>& copied) {
  std::string text = "archive table=" + plan.archiveTable + "\n";
  text += std::string("mode=") + (plan.append ? "append" : "copy") + "\n";
  text += "residents table=" + plan.residentsTable + "\n";
  for (const CopiedFile& file : copied) text += "copied=" + engine::stampText(file.stamp) + " " + file.name + "\n";
  for (const std::string& key : plan.residents) text += "resident=" + key + "\n";
  return text + kEnd + "\n";
}

struct ReadPlan {
  ArchivePlan plan;
  std::vector<CopiedFile> copied;
};

using Refusal = std::function<void(const std::string& why)>;

bool belongsToPlan(const std::string& name, const ArchivePlan& plan) {
  const std::string base = platform::lowerAscii(baseOf(name));
  return name.find('/') == std::string::npos && (base == platform::lowerAscii(baseOf(plan.archiveTable)) ||
                                                 base == platform::lowerAscii(baseOf(plan.residentsTable)));
}

// "SIZE:CHECKSUM NAME", as planText writes a copy.
std::optional<CopiedFile> parseCopied(const std::string& value) {
  const std::size_t space = value.find(' ');
  if (space == std::string::npos) return std::nullopt;
  const auto stamp = engine::parseStamp(value.substr(0, space));
  if (!stamp) return std::nullopt;
  return CopiedFile{value.substr(space + 1), *stamp};
}

ReadPlan parsePlan(const std::string& text, const Refusal& refuse) {
  ReadPlan read;
  std::istringstream lines(text);
  std::string line;
  bool ended = false;
  while (std::getline(lines, line)) {
    if (line == kEnd) {
      ended = true;
      break;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) refuse("unreadable line \"" + line + "\"");
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "archive table") read.plan.archiveTable = value;
    else if (key == "mode") read.plan.append = value == "append";
    else if (key == "residents table") read.plan.residentsTable = value;
    else if (key == "copied") {
      const auto copied = parseCopied(value);
      if (!copied) refuse("it records no size and checksum of the copy of " + value);
      read.copied.push_back(*copied);
    }
    else if (key == "resident") read.plan.residents.push_back(value);
    else refuse("unknown entry \"" + key + "\"");
  }
  if (!ended || read.plan.archiveTable.empty() || read.plan.residentsTable.empty()) refuse("the plan is incomplete");
  for (const CopiedFile& copied : read.copied)
    if (!belongsToPlan(copied.name, read.plan)) refuse(copied.name + " is not a file of either table");
  return read;
}

// Every file of both tables, as on disk.
std::vector<std::string> tableFiles(platform::Storage& storage, const fs::path& folder, const ArchivePlan& plan) {
  std::vector<std::string> files = engine::familyFiles(storage, folder, baseOf(plan.archiveTable));
  for (std::string& name : engine::familyFiles(storage, folder, baseOf(plan.residentsTable)))
    files.push_back(std::move(name));
  return files;
}

void removeCopies(platform::Storage& storage, const fs::path& folder) {
  std::vector<fs::path> copies;
  for (const platform::FolderEntry& entry : storage.list(folder))
    if (endsWithNoCase(entry.name, kCopySuffix)) copies.push_back(folder / entry.name);
  for (const fs::path& copy : copies) storage.remove(copy);
  storage.remove(folder / (std::string(kArchivePlanFile) + ".new"));
}

// Records the plan durably: written whole under a scratch name, then renamed.
void writePlan(platform::Storage& storage, const fs::path& folder, const std::string& text) {
  const fs::path scratch = folder / (std::string(kArchivePlanFile) + ".new");
  {
    const auto file = storage.openWrite(scratch, platform::OpenMode::CreateOrTruncate);
    file->writeAt(0, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    file->sync();
  }
  storage.rename(scratch, folder / kArchivePlanFile);
  storage.syncFolder(folder);
}

// After the move stands: the copies, and the backups that the rewrites of
// both tables could not delete.
void discardLeftovers(platform::Storage& storage, const fs::path& folder, const ArchivePlan& plan) {
  removeCopies(storage, folder);
  engine::recoverFamily(storage, folder, baseOf(plan.archiveTable));
  engine::recoverFamily(storage, folder, baseOf(plan.residentsTable));
}

// The name under which the program's open tables know the table's file.
std::string tableFileOnDisk(const std::string& table, const std::vector<std::string>& present,
                            const std::vector<std::string>& copied) {
  for (const std::vector<std::string>* names : {&present, &copied})
    for (const std::string& name : *names)
      if (platform::lowerAscii(name) == platform::lowerAscii(table)) return name;
  return table;
}

// Puts back the files copied aside and removes those the tables did not have.
// Repeatable: a file already put back has no copy left.
void restore(platform::Storage& storage, const fs::path& folder, const ReadPlan& read) {
  std::vector<std::string> copied;
  for (const CopiedFile& file : read.copied) copied.push_back(file.name);
  for (const std::string& table : {read.plan.archiveTable, read.plan.residentsTable}) {
    engine::recoverFamily(storage, folder, baseOf(table));
    const std::vector<std::string> present = engine::familyFiles(storage, folder, baseOf(table));
    const fs::path db = folder / tableFileOnDisk(table, present, copied);
    tables::OpenTables::instance().aboutToChange(db);
    for (const std::string& name : present)
      if (std::find(copied.begin(), copied.end(), name) == copied.end()) storage.remove(folder / name);
    for (const std::string& name : copied) {
      const fs::path copy = folder / (name + kCopySuffix);
      if (platform::lowerAscii(baseOf(name)) == platform::lowerAscii(baseOf(table)) && storage.exists(copy))
        storage.rename(copy, folder / name);
    }
    tables::OpenTables::instance().changed(db);
  }
  storage.syncFolder(folder);
  storage.remove(folder / kArchivePlanFile);
  storage.syncFolder(folder);
  removeCopies(storage, folder);
}

bool hasDataFile(platform::Storage& storage, const fs::path& folder, const std::string& base) {
  const std::vector<std::string> files = engine::familyFiles(storage, folder, base);
  return std::any_of(files.begin(), files.end(), [](const std::string& name) { return engine::hasExtension(name, ".db"); });
}

// Reads and checks what a move left: the plan, if any, with each copy still
// the one it records, or once put back the table's file; without a plan,
// copies only of tables that stand. Throws engine::UnprovenLeftoversError
// naming the plan and the copies; changes nothing.
std::optional<ReadPlan> assessArchiveMove(platform::Storage& storage, const fs::path& folder) {
  const fs::path planFile = folder / kArchivePlanFile;
  const bool planned = storage.exists(planFile);
  std::vector<std::string> named;
  for (const platform::FolderEntry& entry : storage.list(folder))
    if (endsWithNoCase(entry.name, kCopySuffix)) named.push_back(entry.name);
  std::sort(named.begin(), named.end());
  if (planned) named.insert(named.begin(), kArchivePlanFile);
  const std::string record = planned ? kArchivePlanFile : "copies left without their plan";
  const Refusal refuse = [&](const std::string& why) {
    throw engine::UnprovenLeftoversError(folder, record + ": " + why, named);
  };
  if (!planned) {
    for (const std::string& copy : named)
      if (!hasDataFile(storage, folder, baseOf(copy))) refuse("the data file of table " + baseOf(copy) + " is missing");
    return std::nullopt;
  }
  ReadPlan read = parsePlan(readAll(storage, planFile), refuse);
  for (const CopiedFile& file : read.copied) {
    const std::string copy = file.name + kCopySuffix;
    if (storage.exists(folder / copy)) {
      if (engine::stampOf(storage, folder / copy) != file.stamp) refuse(copy + " is not the copy it records");
    } else if (!storage.exists(folder / file.name) || engine::stampOf(storage, folder / file.name) != file.stamp) {
      refuse("the copy " + copy + " it records is missing");
    }
  }
  for (const std::string& table : {read.plan.archiveTable, read.plan.residentsTable})
    engine::checkFamilyRecovery(storage, folder, baseOf(table));
  return read;
}

}  // namespace

ArchiveMoveError::ArchiveMoveError(const fs::path& file, const std::string& what)
    : std::runtime_error(file.string() + ": " + what), file_(file) {}

ArchiveMove::ArchiveMove(platform::Storage& storage, fs::path folder, ArchivePlan plan)
    : storage_(storage), folder_(std::move(folder)), plan_(std::move(plan)) {
  // The copies of an interrupted move are what undoes it: never overwrite them.
  if (storage_.exists(folder_ / kArchivePlanFile))
    throw ArchiveMoveError(folder_ / kArchivePlanFile, "an interrupted archiving has not been undone yet");
  const std::vector<std::string> files = tableFiles(storage_, folder_, plan_);
  // A read-only file would fail the move half-way and then its undo too,
  // which cannot put a copy back onto it: refuse before anything is written.
  engine::requireFamilyWritable(storage_, folder_, files);
  try {
    std::vector<CopiedFile> copied;
    for (const std::string& name : files)
      copied.push_back({name, copyFile(storage_, folder_ / name, folder_ / (name + kCopySuffix))});
    planText_ = planText(plan_, copied);
    writePlan(storage_, folder_, planText_);
  } catch (...) {
    // Nothing of the tables was written yet: the copies are only clutter.
    // Only a disk error is passed over here; anything else goes on up.
    try {
      storage_.remove(folder_ / kArchivePlanFile);
      removeCopies(storage_, folder_);
    } catch (const platform::IoError&) {
    }
    throw;
  }
}

void ArchiveMove::commit() {
  storage_.remove(folder_ / kArchivePlanFile);
  storage_.syncFolder(folder_);
  committed_ = true;
  // The move stands now. A disk error is often passing, so the clean-up is
  // tried once more; what still fails is deleted by the next recovery.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      discardLeftovers(storage_, folder_, plan_);
      return;
    } catch (const platform::IoError&) {
    }
  }
}

void ArchiveMove::undo() {
  // A failed sync after the plan's deletion leaves it unknown whether the
  // deletion lasts: record the plan again, so the undo and any later
  // recovery agree that the move is unfinished.
  if (!committed_ && !storage_.exists(folder_ / kArchivePlanFile)) writePlan(storage_, folder_, planText_);
  recoverArchiveMove(storage_, folder_);
}

std::optional<ArchivePlan> recoverArchiveMove(platform::Storage& storage, const fs::path& folder) {
  const std::optional<ReadPlan> read = assessArchiveMove(storage, folder);
  if (!read) {
    removeCopies(storage, folder);
    return std::nullopt;
  }
  restore(storage, folder, *read);
  return read->plan;
}

void checkArchiveRecovery(platform::Storage& storage, const fs::path& folder) { assessArchiveMove(storage, folder); }

}  // namespace dorven::app
