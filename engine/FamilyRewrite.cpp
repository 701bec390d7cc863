/*
 * Swaps a table's files as one transaction and puts the old ones back when that is interrupted. A
 * FamilyRewrite gathers names, and commit turns them into stamped RewriteSteps, writes those as
 * the journal and renames files under it. The same steps drive undo, whether commit itself fails
 * or a later recovery parses them back from the journal. Recovery has two halves: assessFamily
 * only reads, and throws on doubt, while carryOut changes files by the FamilyRecovery it got. The
 * check functions run the first half alone.
 */
#include "engine/FamilyRewrite.h"

#include "engine/Errors.h"
#include "platform/AsciiCase.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

namespace dorven::engine {

namespace {

namespace fs = std::filesystem;

// Each suffix holds a single dot, at its start, so one baseOf call takes exactly the suffix off:
// "CUST.DB.dvnew" gives "CUST.DB".
constexpr const char* kScratch = ".dvnew";
constexpr const char* kBackup = ".dvold";
constexpr const char* kJournal = ".dvjournal";
// parseJournal compares the whole title line, so changing this text makes recovery refuse the
// journals already on disk.
constexpr const char* kJournalTitle = "dorven family rewrite, stamped";
// The title of journals that recorded no stamps: they cannot prove their files.
constexpr const char* kUnstampedTitle = "dorven family rewrite";
constexpr const char* kJournalEnd = "end";
constexpr const char* kOldStamp = "old=";
constexpr const char* kNewStamp = "new=";

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The table base name of a family file name: "NAME.DB" -> "NAME".
std::string baseOf(const std::string& fileName) {
  // Cuts at the last dot only. Without a dot rfind gives npos and the whole name comes back, which
  // is why belongsTo asks for a dot separately.
  return fileName.substr(0, fileName.rfind('.'));
}

// Names are matched as the tables' home file system matches them, without
// regard to case, so that "biolife.db" belongs to table "BIOLIFE".
bool belongsTo(const std::string& fileName, const std::string& base) {
  // "CUST.DB.dvold" does not belong to "CUST", since its base is "CUST.DB"; callers strip the
  // suffix of a leftover first.
  return fileName.find('.') != std::string::npos && platform::lowerAscii(baseOf(fileName)) == platform::lowerAscii(base);
}

bool isLeftover(const std::string& name) { return endsWith(name, kScratch) || endsWith(name, kBackup); }

bool isDataFile(const std::string& name) { return endsWith(platform::lowerAscii(name), ".db"); }

// parseJournal matches these same words, so the two must change together.
const char* keyword(RewriteStep::Kind kind) {
  switch (kind) {
    case RewriteStep::Kind::Replace: return "replace";
    case RewriteStep::Kind::Add: return "add";
    case RewriteStep::Kind::Remove: return "remove";
  }
  return "";
}

bool hasOld(const RewriteStep& step) { return step.kind != RewriteStep::Kind::Add; }
bool hasNew(const RewriteStep& step) { return step.kind != RewriteStep::Kind::Remove; }

// A line reads like "replace old=9:1 new=12:5 CUST.DB". The name goes last because the parser cuts
// the word and the stamps off at spaces and takes all that remains as the name, spaces included.
std::string journalText(const std::vector<RewriteStep>& steps) {
  std::string text = std::string(kJournalTitle) + "\n";
  for (const RewriteStep& step : steps) {
    text += keyword(step.kind);
    if (hasOld(step)) text += std::string(" ") + kOldStamp + stampText(step.oldContent);
    if (hasNew(step)) text += std::string(" ") + kNewStamp + stampText(step.newContent);
    text += " " + step.name + "\n";
  }
  return text + kJournalEnd + "\n";
}

std::string readWhole(platform::Storage& storage, const fs::path& path) {
  auto file = storage.openRead(path);
  std::string text(static_cast<std::size_t>(file->size()), '\0');
  std::size_t got = file->readAt(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
  // A short read leaves a shorter text instead of one padded with zero bytes.
  text.resize(got);
  return text;
}

// Only text closed by a newline counts as a line: "a\nb" gives just "a", and a text without a
// newline gives no lines at all.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

using Refusal = std::function<void(const std::string& why)>;

// Takes "old=S:C " or "new=S:C " off the front of `rest`; refuses without it.
FileStamp takeStamp(std::string& rest, const std::string& tag, const Refusal& refuse) {
  // With tag "old=" and rest "old=9:1 CUST.X02" the space is at 7, so the 3 characters from 4 on,
  // "9:1", are parsed and rest becomes "CUST.X02". A tag holds no space, so once it matches, the
  // length cannot go below zero.
  const std::size_t space = rest.find(' ');
  const auto stamp = rest.compare(0, tag.size(), tag) == 0 && space != std::string::npos
                         ? parseStamp(rest.substr(tag.size(), space - tag.size()))
                         : std::nullopt;
  // refuse has to throw: the lines below use the space and the stamp without another test.
  if (!stamp) refuse("without the " + tag.substr(0, tag.size() - 1) + " size and checksum");
  rest.erase(0, space + 1);
  return *stamp;
}

// The steps of a finished journal.
std::vector<RewriteStep> parseJournal(const std::string& text, const std::string& base, const Refusal& refuse) {
  // front() needs at least one line. The caller guarantees it by passing only text that ends in a
  // newline, "end" and a newline.
  std::vector<std::string> lines = linesOf(text);
  if (lines.front() == kUnstampedTitle) refuse("it records no sizes and checksums of its files");
  if (lines.front() != kJournalTitle) refuse("it is not a rewrite journal");
  std::vector<RewriteStep> steps;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    const Refusal refuseLine = [&](const std::string& why) { refuse(where + why); };
    const std::string& line = lines[i];
    std::size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    // Starts as Replace, so the word "replace" needs no assignment below.
    RewriteStep step{RewriteStep::Kind::Replace, "", {}, {}};
    if (word == "add") step.kind = RewriteStep::Kind::Add;
    else if (word == "remove") step.kind = RewriteStep::Kind::Remove;
    else if (word != "replace") refuseLine("unknown step \"" + word + "\"");
    if (hasOld(step)) step.oldContent = takeStamp(rest, kOldStamp, refuseLine);
    if (hasNew(step)) step.newContent = takeStamp(rest, kNewStamp, refuseLine);
    step.name = rest;
    // The slash test is needed besides belongsTo: "CUST.a/b" has the base "CUST" and would pass,
    // yet it is a path and not a name in the folder.
    if (!belongsTo(step.name, base) || step.name.find('/') != std::string::npos)
      refuseLine("\"" + step.name + "\" is not a file of the table");
    steps.push_back(step);
  }
  return steps;
}

// Refuses unless each file of the step that is there holds the content its
// place can hold (the table's name: old or new; the backup: old; the scratch:
// new), and the old content is still there to be put back.
void verifyStep(platform::Storage& storage, const fs::path& folder, const RewriteStep& step, const Refusal& refuse) {
  const auto holds = [&](const std::string& name, const FileStamp& content) {
    return stampOf(storage, folder / name) == content;
  };
  bool oldThere = false;
  if (storage.exists(folder / step.name)) {
    // Under its own name a file may be old or new, as the crash may have come before or after its
    // renames. Only the old content counts towards oldThere.
    const FileStamp now = stampOf(storage, folder / step.name);
    const bool isOld = hasOld(step) && now == step.oldContent;
    if (!isOld && !(hasNew(step) && now == step.newContent))
      refuse(step.name + " is " + (hasOld(step) ? "neither the old nor the new file" : "not the new file") +
             " it records");
    oldThere = isOld;
  }
  const std::string backup = step.name + kBackup, scratch = step.name + kScratch;
  if (hasOld(step) && storage.exists(folder / backup)) {
    if (!holds(backup, step.oldContent)) refuse(backup + " is not the old file it records");
    oldThere = true;
  }
  if (hasNew(step) && storage.exists(folder / scratch) && !holds(scratch, step.newContent))
    refuse(scratch + " is not the new file it records");
  // If the name holds the new content and the backup is gone, each file matched its stamp, but
  // undo would have nothing to put back.
  if (hasOld(step) && !oldThere) refuse("the old " + step.name + " it records is in neither " + step.name + " nor " + backup);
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
    if (hasNew(step)) storage.remove(folder / (step.name + kScratch));
  }
  // The renames must last before the journal goes. Were its deletion to survive a crash that lost
  // some of them, the mix would remain with nothing to undo it by.
  storage.syncFolder(folder);
  storage.remove(journal);
  storage.syncFolder(folder);
}

// What recovery does to one table, decided before anything is changed.
struct FamilyRecovery {
  fs::path journal;                              // empty when there is none
  // Left unset beside a non-empty journal path, this marks a journal without its end, which
  // carryOut merely deletes.
  std::optional<std::vector<RewriteStep>> undo;  // the steps of a finished journal
  std::vector<std::string> leftovers;            // scratch and backups, deleted last
};

// Reads and checks what is there of the table's rewrite; throws
// UnprovenLeftoversError, naming every file recovery would act on.
FamilyRecovery assessFamily(platform::Storage& storage, const fs::path& folder, const std::vector<std::string>& names,
                            const std::string& base) {
  FamilyRecovery recovery;
  std::vector<std::string> named;
  bool tableStands = false;
  for (const std::string& name : names) {
    // Compared without regard to case, as table names are.
    if (platform::lowerAscii(name) == platform::lowerAscii(base + kJournal)) {
      recovery.journal = folder / name;
      // Put in front so that the error lists the journal before the leftovers, whatever order the
      // names come in.
      named.insert(named.begin(), name);
    } else if (isLeftover(name) && belongsTo(baseOf(name), base)) {
      // One suffix is stripped before the test, so "CUST.X02-run1.dvnew" is checked as
      // "CUST.X02-run1", whose base is "CUST": work files are caught too.
      recovery.leftovers.push_back(name);
      named.push_back(name);
    } else if (belongsTo(name, base) && isDataFile(name)) {
      tableStands = true;
    }
  }
  // refuse holds this by reference, so its messages name the journal while that is being checked
  // and the leftovers before and after.
  std::string record = "leftover files";
  const Refusal refuse = [&](const std::string& why) {
    throw UnprovenLeftoversError(folder, record + ": " + why, named);
  };
  std::vector<std::string> journalled;  // the backups and scratch that the journal's undo handles
  if (!recovery.journal.empty()) {
    record = recovery.journal.filename().string();
    const std::string text = readWhole(storage, recovery.journal);
    // The newline before "end" makes it a line of its own. A text that stops at "end" without the
    // last newline still counts as cut short.
    if (endsWith(text, std::string("\n") + kJournalEnd + "\n")) {
      recovery.undo = parseJournal(text, base, refuse);
      for (const RewriteStep& step : *recovery.undo) {
        verifyStep(storage, folder, step, refuse);
        if (hasOld(step)) journalled.push_back(step.name + kBackup);
        if (hasNew(step)) journalled.push_back(step.name + kScratch);
        // verifyStep has just shown that the old data file is there under its name or as backup,
        // so the table counts as standing even if the crash came between its two renames.
        if (hasOld(step) && isDataFile(step.name)) tableStands = true;
      }
    }
    record = "leftover files";
  }
  // With no finished journal the journalled list is empty, so every leftover counts here.
  const bool unjournalled = std::any_of(recovery.leftovers.begin(), recovery.leftovers.end(), [&](const std::string& name) {
    return std::find(journalled.begin(), journalled.end(), name) == journalled.end();
  });
  if (unjournalled && !tableStands) refuse("the table's data file " + base + ".DB is missing");
  return recovery;
}

void carryOut(platform::Storage& storage, const fs::path& folder, const FamilyRecovery& recovery) {
  // undo deletes the journal itself, as its last change.
  if (recovery.undo) {
    undo(storage, folder, recovery.journal, *recovery.undo);
  } else if (!recovery.journal.empty()) {
    storage.remove(recovery.journal);
    storage.syncFolder(folder);
  }
  // The list was made before undo ran, which may have renamed or deleted some of these files
  // since.
  for (const std::string& name : recovery.leftovers)
    if (storage.exists(folder / name)) storage.remove(folder / name);
}

// Every table of the folder with a journal, scratch or backup, each checked
// before any is changed.
std::vector<FamilyRecovery> assessFolder(platform::Storage& storage, const fs::path& folder) {
  const std::vector<std::string> names = platform::namesIn(storage, folder);
  // Keyed by lower-case base so that a table with several leftovers is assessed once; emplace
  // keeps the first spelling found.
  std::map<std::string, std::string> tables;  // lower-case base -> base as found
  for (const std::string& name : names) {
    std::string base;
    // A journal name carries one extension after the base, a leftover two: "CUST.DB.dvold" becomes
    // "CUST.DB", then "CUST".
    if (endsWith(name, kJournal))
      base = baseOf(name);
    else if (isLeftover(name))
      base = baseOf(baseOf(name));
    else
      continue;
    tables.emplace(platform::lowerAscii(base), base);
  }
  std::vector<FamilyRecovery> recoveries;
  for (const auto& [key, base] : tables) recoveries.push_back(assessFamily(storage, folder, names, base));
  return recoveries;
}

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

// The base class is initialised before files_, so listed still sees the names before they are
// moved away.
UnprovenLeftoversError::UnprovenLeftoversError(const std::filesystem::path& folder, const std::string& why,
                                               std::vector<std::string> files)
    : EngineError(folder.string() + ": " + why + "; leftover files: " + listed(files)), files_(std::move(files)) {}

// Keeps a reference to the storage, which must therefore outlive this object.
FamilyRewrite::FamilyRewrite(platform::Storage& storage, std::filesystem::path folder, std::string tableBaseName)
    : storage_(storage), folder_(std::move(folder)), base_(std::move(tableBaseName)) {}

FamilyRewrite::~FamilyRewrite() {
  // Set as soon as commit starts, so this holds after a failed commit too. By then
  // undoAfterFailure has done the cleanup, or has left the scratch to a recovery by journal.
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
  // Staging a name again returns the same path and adds no second step, whose rename would find
  // the scratch already moved.
  if (std::find(staged_.begin(), staged_.end(), finalName) == staged_.end()) staged_.push_back(finalName);
  return inFolder(finalName + kScratch);
}

std::filesystem::path FamilyRewrite::workFile(const std::string& finalName, const std::string& tag) const {
  requireMember(finalName);
  // The tag goes after the extension so that the last dot still ends the table name. A tag must
  // hold no dot: with "run.1" the base would read "CUST.X02-run" and recovery would not find the
  // file.
  return inFolder(finalName + "-" + tag + kScratch);
}

void FamilyRewrite::removeOnCommit(const std::string& finalName) {
  if (!belongsTo(finalName, base_) || finalName.find('/') != std::string::npos)
    throw std::invalid_argument("\"" + finalName + "\" is not a file of table " + base_);
  // The file need not exist: plan makes no step for a missing one.
  removed_.push_back(finalName);
}

void FamilyRewrite::commit() {
  if (finished_) throw std::logic_error("FamilyRewrite of " + base_ + " committed twice");
  finished_ = true;
  try {
    // The new contents must be on disk before a rename can give them the table's names, or a crash
    // could leave a file in place without its data.
    for (const std::string& name : staged_) storage_.openWrite(inFolder(name + kScratch), platform::OpenMode::Existing)->sync();
    steps_ = plan();
    writeJournal();
    moveIntoPlace();
    storage_.remove(inFolder(base_ + kJournal));
    storage_.syncFolder(folder_);
  } catch (...) {
    // Swallows its own errors, so the caller gets the one that stopped the commit.
    undoAfterFailure();
    throw;
  }
  // Outside the try because the journal is gone and the new table stands: a failure from here on
  // must not start an undo.
  deleteBackups();
}

// Has to run before any rename, as it stamps the old content under the file's own name. A staged
// name with no such file becomes an Add with a blank old stamp.
std::vector<RewriteStep> FamilyRewrite::plan() {
  std::vector<RewriteStep> steps;
  for (const std::string& name : staged_) {
    const bool replaces = storage_.exists(inFolder(name));
    steps.push_back({replaces ? RewriteStep::Kind::Replace : RewriteStep::Kind::Add, name,
                     replaces ? stampOf(storage_, inFolder(name)) : FileStamp{},
                     stampOf(storage_, inFolder(name + kScratch))});
  }
  for (const std::string& name : removed_)
    if (storage_.exists(inFolder(name)))
      steps.push_back({RewriteStep::Kind::Remove, name, stampOf(storage_, inFolder(name)), {}});
  return steps;
}

void FamilyRewrite::writeJournal() {
  std::string text = journalText(steps_);
  // CreateNew fails if a journal is already there. journalStarted_ is then still false, so the
  // undo deletes only this rewrite's scratch and leaves that journal and its files alone.
  auto journal = storage_.openWrite(inFolder(base_ + kJournal), platform::OpenMode::CreateNew);
  // Set before the first write, so that a failed write or sync also gets the journal removed.
  journalStarted_ = true;
  journal->writeAt(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  // Both the content and the folder entry must last before the first rename, which could otherwise
  // survive a crash without a record to undo it.
  journal->sync();
  storage_.syncFolder(folder_);
}

void FamilyRewrite::moveIntoPlace() {
  for (const RewriteStep& step : steps_) {
    // The old file moves away first, so its content keeps a name throughout. A crash between the
    // two renames leaves the name empty and the backup full, which undo handles.
    if (step.kind != RewriteStep::Kind::Add) storage_.rename(inFolder(step.name), inFolder(step.name + kBackup));
    if (step.kind != RewriteStep::Kind::Remove) storage_.rename(inFolder(step.name + kScratch), inFolder(step.name));
  }
  // Commit deletes the journal next, and that must not outlast the renames.
  storage_.syncFolder(folder_);
}

void FamilyRewrite::undoAfterFailure() {
  try {
    // No journal of this rewrite means no file was moved, so the scratch is all there is to clear.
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
    // Caught for each file, so one that cannot be deleted does not keep the others. The folder is
    // not synced: a deletion lost in a crash only brings back a leftover.
    try {
      storage_.remove(inFolder(step.name + kBackup));
    } catch (const platform::IoError&) {
      // The new table stands; the backup is a leftover for the next recovery.
    }
  }
}

void recoverFamily(platform::Storage& storage, const std::filesystem::path& folder, const std::string& tableBaseName) {
  // The assessment is an argument, so it has finished, or thrown, before carryOut changes
  // anything.
  carryOut(storage, folder, assessFamily(storage, folder, platform::namesIn(storage, folder), tableBaseName));
}

void recoverFolder(platform::Storage& storage, const std::filesystem::path& folder) {
  // The range expression is evaluated once, before the first pass, so one table in doubt stops the
  // recovery of the whole folder.
  for (const FamilyRecovery& recovery : assessFolder(storage, folder)) carryOut(storage, folder, recovery);
}

void checkFamilyRecovery(platform::Storage& storage, const std::filesystem::path& folder,
                         const std::string& tableBaseName) {
  // The result is dropped; returning without an exception is the answer.
  assessFamily(storage, folder, platform::namesIn(storage, folder), tableBaseName);
}

void checkFolderRecovery(platform::Storage& storage, const std::filesystem::path& folder) {
  assessFolder(storage, folder);
}

}  // namespace dorven::engine
