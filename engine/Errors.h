#pragma once
// The engine's failures, one type per kind. Every message names the file and
// what was wrong with it. I/O failures of the host arrive as platform::IoError.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace dorven::engine {

class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file exists but its bytes do not form a valid table (header, block, blob).
class CorruptFileError : public EngineError {
 public:
  CorruptFileError(const std::filesystem::path& file, const std::string& what);
};

// A table or one of its companion files is missing.
class NotFoundError : public EngineError {
 public:
  explicit NotFoundError(const std::filesystem::path& file);
};

// The table is encrypted; the engine does not decrypt.
class PasswordProtectedError : public EngineError {
 public:
  explicit PasswordProtectedError(const std::filesystem::path& file);
};

// A record would duplicate the key of an existing record.
class KeyViolationError : public EngineError {
 public:
  KeyViolationError();
};

// The table cannot grow any further within its block size.
class TableFullError : public EngineError {
 public:
  explicit TableFullError(const std::filesystem::path& file);
};

// A value cannot be stored in its field (out of range, too long, wrong kind).
class ValueError : public EngineError {
 public:
  using EngineError::EngineError;
};

// A text holds a character the target code page cannot represent.
class TextConversionError : public EngineError {
 public:
  using EngineError::EngineError;
};

// The table cannot be changed (write-protected, needs repair, unsupported layout).
class NotWritableError : public EngineError {
 public:
  NotWritableError(const std::filesystem::path& file, const std::string& why);
};

}  // namespace dorven::engine
