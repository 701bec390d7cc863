/*
 * Builds the fixed message wording of the engine's errors, putting the file's path first where one
 * is given.
 */
#include "engine/Errors.h"

namespace dorven::engine {

// Dumps print this text inside !ERR(...), and DumpTest looks for it literally.
CorruptFileError::CorruptFileError(const std::filesystem::path& file, const std::string& what)
    : EngineError(file.string() + ": corrupt file: " + what) {}

NotFoundError::NotFoundError(const std::filesystem::path& file)
    : EngineError(file.string() + ": file not found") {}

PasswordProtectedError::PasswordProtectedError(const std::filesystem::path& file)
    : EngineError(file.string() + " is password protected") {}

// This message carries no path, so the caller must supply the table's name.
KeyViolationError::KeyViolationError() : EngineError("Key violation") {}

TableFullError::TableFullError(const std::filesystem::path& file)
    : EngineError(file.string() + ": table is full") {}

NotWritableError::NotWritableError(const std::filesystem::path& file, const std::string& why)
    : EngineError(file.string() + ": cannot be changed: " + why) {}

}  // namespace dorven::engine
