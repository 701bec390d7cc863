#pragma once
// Whole-table rewrites: restructure (a new field list, stored values converted)
// and pack (the same fields, deleted space reclaimed, blocks full). The new
// table is written beside the old one and put in place by FamilyRewrite, so
// after a crash, and recoverFamily, the table is the old one or the new one,
// whole. Record order, key, blobs, code page, sort order, level, block size
// and the auto-increment counter are kept. Secondary indexes are rebuilt or
// removed (SecondaryIndex.h) and validity checks carried over or dropped
// (ValidityFile.h); what was removed or dropped comes back as warnings.
//
// The caller guarantees that the table is not open, and has run recoverFamily
// on its folder. On any failure the table is as it was.
//
// Throws: RestructureError (a value that does not convert exactly, naming field
// and record; an impossible field list; a column added twice or dropped while
// absent), NotWritableError (the table is write-protected, needs repair, or
// level 3), KeyViolationError (converted keys collide),
// TableFullError (the new records need more blocks than the block size allows),
// NotFoundError, CorruptFileError, PasswordProtectedError, platform::IoError
// (also for a file of the table that is read-only).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Header.h"
#include "engine/TableCreation.h"
#include "platform/Storage.h"

namespace dorven::engine {

// A restructure cannot be carried out; the table is unchanged.
class RestructureError : public EngineError {
 public:
  RestructureError(const std::filesystem::path& file, const std::string& what);
};

// One field of the restructured table and where its values come from.
struct NewField {
  FieldDefinition definition;
  // The old field (0-based) whose values are converted into this one; none
  // for a new field, blank in every record.
  std::optional<int> source;
};

// Texts for the caller: secondary indexes removed, validity checks dropped.
using Warnings = std::vector<std::string>;

// The table's fields as they are, each taking its own values: the starting
// point for a change of one field.
std::vector<NewField> currentFields(const TableHeader& header);

// Rewrites the table `dbFile` with `fields`. The new table has as many key
// fields as the old: key field i takes the values of old field i (its name,
// kind and size may change; the records are sorted again by the new key).
// A changed kind converts each value exactly or fails (ValueConversion.h):
// between the numeric kinds when nothing is rounded or cut; numbers and memo
// text to alpha when the text fits; alpha to a number when the whole text is
// one; alpha and blobs to blobs; a date to a timestamp, and back when it has
// no time of day. A null stays null.
Warnings restructureTable(platform::Storage& storage, const std::filesystem::path& dbFile,
                          const std::vector<NewField>& fields);

// Rewrites the table with its own fields, records in table order, blocks full.
Warnings packTable(platform::Storage& storage, const std::filesystem::path& dbFile);

// ALTER TABLE ... ADD: a new blank field at the end. Fails (RestructureError)
// when the table has a field of that name, compared without regard to case.
Warnings addColumn(platform::Storage& storage, const std::filesystem::path& dbFile, const FieldDefinition& field);

// ALTER TABLE ... DROP: removes the field named `name` (case ignored). Fails
// (RestructureError) when there is none, or it is a key field.
Warnings dropColumn(platform::Storage& storage, const std::filesystem::path& dbFile, const std::string& name);

}  // namespace dorven::engine
