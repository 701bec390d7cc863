#pragma once
// The one narrow door through which the engine reaches files on the host.
// Paths here are host paths; drive paths are mapped before they get here.
// A test replaces the Storage to fail a chosen write, sync or rename.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace dorven::platform {

// A failed operation on a host file: carries the path and what went wrong.
class IoError : public std::runtime_error {
 public:
  IoError(const std::filesystem::path& path, const std::string& what);
  const std::filesystem::path& path() const { return path_; }
  // What went wrong, without the path: "write failed: No space left on device".
  const std::string& cause() const { return cause_; }

 private:
  std::filesystem::path path_;
  std::string cause_;
};

class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  virtual std::uint64_t size() const = 0;
  // Reads up to out.size() bytes at offset; returns how many were read, fewer
  // only at the end of the file. Throws IoError on a read failure.
  virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class WritableFile : public ReadableFile {
 public:
  // Writes all of data at offset, extending the file as needed; throws IoError.
  virtual void writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  virtual void truncate(std::uint64_t size) = 0;
  // Makes everything written so far durable; a failure is final (IoError).
  virtual void sync() = 0;
};

enum class OpenMode {
  CreateNew,      // fails if the file exists
  CreateOrTruncate,
  Existing        // read and write an existing file
};

// Every open and rename takes only plain files of their own: a symbolic link,
// a file with more than one hard link, a folder, a FIFO or a device is refused
// with an IoError naming the path and saying "not a plain file (a symbolic
// link)" or the like, before anything is read or written. No link is
// followed, written through or replaced, and no open waits on a FIFO.
class Storage {
 public:
  virtual ~Storage() = default;
  virtual std::unique_ptr<ReadableFile> openRead(const std::filesystem::path& path) = 0;
  virtual std::unique_ptr<WritableFile> openWrite(const std::filesystem::path& path, OpenMode mode) = 0;
  // Replaces `to` atomically when it exists.
  virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Removing a file that does not exist is not an error.
  virtual void remove(const std::filesystem::path& path) = 0;
  // Makes the folder's entries (creations, renames, removals) durable.
  virtual void syncFolder(const std::filesystem::path& folder) = 0;
  // True for any entry at path, a link to nothing included.
  virtual bool exists(const std::filesystem::path& path) = 0;
};

// The real file system of the host.
Storage& hostStorage();

}  // namespace dorven::platform
