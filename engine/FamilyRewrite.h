#pragma once
// Crash-safe replacement of the files of one table (restructure, pack, batch
// delete on a user's only copy): after a crash at any point, and recovery,
// the table on disk is the old one or the new one, whole, never a mix.
//
// The rule. The files with the table's own names (NAME.DB, NAME.MB, ...)
// hold the table, except while the journal NAME.dvjournal exists; while it
// does, the old table can be put back. commit() goes:
//   1. sync every staged NAME.EXT.dvnew;
//   2. write the journal (each file replaced, added or removed, with the
//      size and checksum of its old and of its new content, then "end"),
//      sync it and the folder;
//   3. move each old file aside to NAME.EXT.dvold and each NAME.EXT.dvnew
//      into place, sync the folder;
//   4. delete the journal, sync the folder: from here the new table stands;
//   5. delete the NAME.EXT.dvold files.
// Recovery with a journal ending in "end" undoes 3 and 2: each .dvold goes
// back to its name, a file the old table did not have is deleted, the .dvnew
// files are deleted, the folder is synced, then the journal is deleted. A
// journal without its "end" was cut short while being written, before any
// file moved under it, and is deleted. With no journal the names stand as
// they are, and every NAME.*.dvnew / NAME.*.dvold is leftover scratch or
// backup, deleted. Every step is repeatable, so a crash during recovery is
// recovered the same way. None of these names ends in .db, .mb, .px, .val
// or .Xnn, so no table search sees them.
//
// Recovery acts only on files that prove to be what it takes them for: a
// finished journal's files must each have the old or the new content it
// recorded, as their place allows, with the old content still there to put
// back; leftovers without a journal are deleted only while the table's data
// file NAME.DB stands. Otherwise it changes nothing and throws
// UnprovenLeftoversError: a journal or backup left by another state of the
// folder (a restored copy, a table changed since) must never put back or
// delete a table.

#include "engine/Errors.h"
#include "engine/FileStamp.h"
#include "platform/Storage.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dorven::engine {

// Files left by an interrupted rewrite or archive move that are not in the
// state their journal or plan recorded, or that nothing records: recovery
// leaves every file as it is. Names the record and the files, as found.
class UnprovenLeftoversError : public EngineError {
 public:
  UnprovenLeftoversError(const std::filesystem::path& folder, const std::string& why,
                         std::vector<std::string> files);
  const std::vector<std::string>& files() const { return files_; }

 private:
  std::vector<std::string> files_;
};

// One line of the journal: a file of the table and what the rewrite does to
// it. Replace: old and new table both have it; Add: only the new one;
// Remove: only the old one. The stamps of the contents it has in each.
struct RewriteStep {
  enum class Kind { Replace, Add, Remove };
  Kind kind;
  std::string name;
  FileStamp oldContent;  // Replace, Remove
  FileStamp newContent;  // Replace, Add
};

// One transaction replacing a set of files of one table in one folder.
// Run recoverFamily before the table is opened; commit() refuses to start
// while the journal of an interrupted rewrite is still there.
class FamilyRewrite {
 public:
  FamilyRewrite(platform::Storage& storage, std::filesystem::path folder, std::string tableBaseName);
  // Without a successful commit: deletes the scratch files; the old table is untouched.
  ~FamilyRewrite();
  FamilyRewrite(const FamilyRewrite&) = delete;
  FamilyRewrite& operator=(const FamilyRewrite&) = delete;

  // The scratch path beside `finalName` (e.g. "NAME.DB") where the caller
  // writes, through the same Storage, the new content of that file.
  // Throws std::invalid_argument for a name outside the family.
  std::filesystem::path stage(const std::string& finalName);
  // A further scratch path for the writing of `finalName` (sorted runs),
  // NAME.EXT-<tag>.dvnew: not put in place, the caller deletes it; should a
  // crash leave it, recovery deletes it like every scratch file.
  std::filesystem::path workFile(const std::string& finalName, const std::string& tag) const;
  // An old file the new table no longer has (e.g. a dropped index).
  void removeOnCommit(const std::string& finalName);

  // Puts the staged files in place and removes the others, as described above.
  // Returns once the new table is durable. Throws what the Storage throws;
  // before rethrowing it undoes everything, so the old table is in place and
  // no recovery is needed — unless undoing failed too, in which case the
  // journal stays and recoverFamily puts the old table back. A failure while
  // deleting the backups of step 5 is not a failure of the commit: they stay
  // as leftovers for the next recovery.
  void commit();

 private:
  std::filesystem::path inFolder(const std::string& name) const;
  // Throws std::invalid_argument for a name outside the family.
  void requireMember(const std::string& finalName) const;
  std::vector<RewriteStep> plan();
  void writeJournal();
  void moveIntoPlace();
  void undoAfterFailure();
  void deleteScratch();
  void deleteBackups();

  platform::Storage& storage_;
  std::filesystem::path folder_;
  std::string base_;
  std::vector<std::string> staged_;
  std::vector<std::string> removed_;
  std::vector<RewriteStep> steps_;
  bool journalStarted_ = false;
  bool finished_ = false;
};

// Completes or undoes an interrupted rewrite of one table, by the rule above,
// and deletes its leftover scratch and backup files. Run it before the table
// is opened. Throws platform::IoError, or UnprovenLeftoversError, having
// changed nothing, for files that do not prove their state (a finished
// journal that cannot be read or that was written without stamps included).
void recoverFamily(platform::Storage& storage, const std::filesystem::path& folder,
                   const std::string& tableBaseName);

// recoverFamily for every table of the folder that has a journal, scratch or
// backup file, each checked before any is changed; run it at start for each
// folder with tables.
void recoverFolder(platform::Storage& storage, const std::filesystem::path& folder);

// The checks of recoverFamily alone: throws what it would throw before
// changing anything, and changes nothing.
void checkFamilyRecovery(platform::Storage& storage, const std::filesystem::path& folder,
                         const std::string& tableBaseName);

// The checks of recoverFolder alone: throws what it would throw before
// changing anything, and changes nothing.
void checkFolderRecovery(platform::Storage& storage, const std::filesystem::path& folder);

}  // namespace dorven::engine
