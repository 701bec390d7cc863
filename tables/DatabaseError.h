#pragma once
// The data-access layer's failures, one type per kind. Failures of the files
// themselves arrive as the engine's errors (engine/Errors.h) and
// platform::IoError, passed on unchanged.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace dorven::tables {

// A dataset used in a way its state does not allow (closed, not in edit mode,
// not opened exclusively, ...); the message says what was wrong.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A field that is not there, or a persistent definition that does not fit the
// table's field: "Field 'X' not found", "Type mismatch for field ...",
// "Size mismatch for field ...".
class FieldDefinitionError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// A value that its field cannot hold (a text too long, a number out of range,
// a text that is no number); the message names the field.
class FieldValueError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// An open refused because the table is open elsewhere in the program.
class TableInUseError : public DatabaseError {
 public:
  explicit TableInUseError(const std::filesystem::path& table);
};

// A database whose folder does not exist, or that names no folder.
class FolderNotFoundError : public DatabaseError {
 public:
  FolderNotFoundError(const std::string& database, const std::string& folder);
};

}  // namespace dorven::tables
