#pragma once
// Moving residents into an archive table as one unit across the two tables of
// the version 2 folder. Before either table is written, every file of both
// tables is copied aside (NAME.EXT.dvarc) and the plan of the move is
// recorded in ARCHIVING.dvplan; neither name is matched by any table search.
// While the plan exists the move is unfinished, and undoing it puts both
// tables back as they were, so that after a crash at any point every
// resident is in exactly one of them. commit() deletes the plan (from then on
// the move stands) and then the copies and the backups of the tables' rewrites.
//
// Every step of the undo can be repeated, so a crash during an undo is
// recovered the same way by the next recoverArchiveMove.
//
// The plan records the size and checksum of each copy, and recovery puts
// nothing back and deletes nothing unless each copy is still the one
// recorded (or, once put back, the table's file is); copies without a plan
// are deleted only while their table's data file stands.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Storage.h"

namespace dorven::app {

inline constexpr const char* kArchivePlanFile = "ARCHIVING.dvplan";

// A move that an interrupted one is in the way of, or whose counts disagree.
class ArchiveMoveError : public std::runtime_error {
 public:
  ArchiveMoveError(const std::filesystem::path& file, const std::string& what);
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

struct ArchivePlan {
  std::string archiveTable;    // "ARCRES02.DB"
  bool append = false;         // false: the archive table is created by the move
  std::string residentsTable;  // "APPRES.DB"
  std::vector<std::string> residents;  // the KeyNo of each resident moved, empty when blank
};

class ArchiveMove {
 public:
  // Copies both tables' files aside and records the plan, durably. Throws
  // platform::IoError (also when a file of either table is read-only),
  // having removed what it wrote; nothing is changed then.
  ArchiveMove(platform::Storage& storage, std::filesystem::path folder, ArchivePlan plan);
  ArchiveMove(const ArchiveMove&) = delete;
  ArchiveMove& operator=(const ArchiveMove&) = delete;

  const ArchivePlan& plan() const { return plan_; }
  // The move is complete: deletes the plan, then the copies. Throws
  // platform::IoError while the move can still be undone. A disk error while
  // deleting the copies is not a failure: the next recovery deletes them.
  void commit();
  // Puts both tables back as they were before the move, unless commit()
  // succeeded. Throws platform::IoError when it cannot; the plan then stays
  // for recoverArchiveMove.
  void undo();

 private:
  platform::Storage& storage_;
  std::filesystem::path folder_;
  ArchivePlan plan_;
  std::string planText_;    // as recorded, to record it again
  bool committed_ = false;  // the plan's deletion is durable
};

// Undoes the move whose plan `folder` holds, if any, and deletes leftover
// copies of a move that committed or never started. Returns the plan undone.
// Run it before anything reads the folder's residents or archive tables.
// Throws platform::IoError, or engine::UnprovenLeftoversError, having changed
// nothing, for a plan that cannot be read or whose copies are not the ones it
// records, for copies of a table whose data file is missing, and for
// leftovers of either table's rewrite that do not prove their state.
std::optional<ArchivePlan> recoverArchiveMove(platform::Storage& storage, const std::filesystem::path& folder);

// The checks of recoverArchiveMove alone: throws what it would throw before
// changing anything, and changes nothing.
void checkArchiveRecovery(platform::Storage& storage, const std::filesystem::path& folder);

}  // namespace dorven::app
