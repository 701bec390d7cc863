#pragma once
// What the emptying of the target folder takes with it, told apart: the
// tables with their companion files and the conversion's own files, which a
// target is there to hold, and every other file, which the user is told about
// before the emptying (the deletion question) and after it (log and report).

#include <string>
#include <string_view>
#include <vector>

namespace dorven::app {

// True for a file a target is there to hold, its name compared without regard
// to case: a Paradox table family file (.DB, .MB, .PX, .Xnn/.Ynn, .XGn/.YGn,
// .VAL, .TV/.TVF, .FAM, and the engine's .LCK/.NET lock files) or one of the
// conversion's own files (the settings file, the reconciliation report, the
// run lock; a folder probe, settings, rewrite or archive-move file a killed
// run left). A hidden name (one beginning with ".") is never one.
bool IsTableOrCompanionFile(std::string_view name);

// The question asked before the target folder is emptied: the three lines of
// the design with, before "Are you sure ?", a line naming the folder and, when
// otherFiles (the other files the emptying deletes, in listing order) is not
// empty, a line with their number and the first three names, separated by
// ", " and followed by ", ..." when there are more. Lines end in a carriage
// return.
std::string DeletionQuestion(const std::string& folder, const std::vector<std::string>& otherFiles);

// The log line for one other file the emptying deleted.
std::string DeletedFileLogLine(const std::string& name);

// The reconciliation report's section naming the other files the emptying
// deleted, one a line; empty when there are none.
std::string DeletedFilesReportSection(const std::vector<std::string>& deleted);

}  // namespace dorven::app
