#pragma once
// The one narrow door through which the program reaches files and folders on
// the host: every layer, the window and its run included.
// Paths here are host paths; drive paths are mapped before they get here.
// A test replaces the Storage to fail a chosen write, sync or rename.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace dorven::platform {

// A failed operation on a host file: carries the path, what went wrong and,
// when the host gave one, its error code.
class IoError : public std::runtime_error {
 public:
  IoError(const std::filesystem::path& path, const std::string& what, std::error_code code = {});
  const std::filesystem::path& path() const { return path_; }
  // What went wrong, without the path.
  const std::string& reason() const { return reason_; }
  const std::error_code& code() const { return code_; }

 private:
  std::filesystem::path path_;
  std::string reason_;
  std::error_code code_;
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

// What the host tells of an entry of a folder.
enum class EntryKind { File, Folder, Link, Other };  // Other: a FIFO, a device, a socket

// The host's identity of an entry (device and inode on POSIX): two paths with
// one identity reach one file or folder.
struct EntryIdentity {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  bool operator==(const EntryIdentity&) const = default;
};

struct EntryInfo {
  EntryKind kind = EntryKind::File;
  std::uint64_t size = 0;    // of a file; 0 for anything else
  bool readOnly = false;     // no write permission for its owner
  std::uint64_t links = 1;   // the names the entry has (hard links)
  EntryIdentity identity;
};

// Whether examining a symbolic link tells of the link or of what it leads to.
enum class Links { Follow, DoNotFollow };

struct FolderEntry {
  std::string name;                // as on disk
  std::optional<EntryInfo> info;  // links followed; nothing for an entry that cannot be examined (a link to nothing)
};

// An exclusive lock on a file, held until destroyed; the file stays.
class FileLock {
 public:
  virtual ~FileLock() = default;
  // The host's identity of the locked file.
  virtual EntryIdentity identity() const = 0;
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

  // The entry at path; nothing when there is none (a link to nothing, when
  // followed, is none). Throws IoError when it cannot be examined otherwise.
  virtual std::optional<EntryInfo> examine(const std::filesystem::path& path, Links links) = 0;
  // The entries of folder but "." and "..", in no particular order. Throws
  // IoError "list failed: ..." carrying the host's code when folder cannot be
  // read, a missing folder or a file included.
  virtual std::vector<FolderEntry> list(const std::filesystem::path& folder) = 0;
  // One folder, whose parent must exist; throws IoError when it exists or
  // cannot be created.
  virtual void createFolder(const std::filesystem::path& folder) = 0;

  // Opens file for reading and writing, creating it empty when missing, and
  // takes an exclusive lock on it without waiting. The lock belongs to this
  // one open: any other open conflicts with it, in this process or another,
  // and the host drops it when the process ends. Nothing when another open
  // holds it. Neither follows a link in the last name nor waits on a FIFO.
  // Throws IoError whose reason says what failed and why: "cannot open the
  // lock file: ...", "cannot examine the lock file: ...", "the lock file is
  // not a plain file" or "cannot lock the lock file: ...".
  virtual std::unique_ptr<FileLock> lockFile(const std::filesystem::path& file) = 0;
  // True when another process (or another open of this one, for a lock of
  // the open) holds a record lock, read or write, on any byte of file. The
  // file is opened for reading only, without following a link or waiting,
  // and left unchanged; a missing file holds none. Throws IoError whose
  // reason says what failed and why: "cannot open to look for locks: ...",
  // "cannot examine: ...", "not a plain file" or "cannot look for locks: ...".
  virtual bool recordLockedByAnother(const std::filesystem::path& file) = 0;
  // True when another program has file open so that nobody else may have it
  // alone: on Windows, an open without sharing, or one that writes while
  // this one would not share. The file is opened once, for reading, without
  // sharing, following no link, and closed again unchanged; a missing file is
  // held by none. POSIX has no such opens and answers false. Throws IoError
  // whose reason says "cannot open to see whether another program uses it: ..."
  // or "not a plain file".
  virtual bool heldOpenByAnother(const std::filesystem::path& file) = 0;
};

// The names of folder's entries, sorted by their bytes. Throws as Storage::list.
std::vector<std::string> namesIn(Storage& storage, const std::filesystem::path& folder);

// True when folder is there and is a folder, links followed.
bool isFolder(Storage& storage, const std::filesystem::path& folder);

// The folder and every missing folder above it; an existing folder is fine.
// Throws IoError when a file stands in the way or a folder cannot be created.
void createFolders(Storage& storage, const std::filesystem::path& folder);

// The real file system of the host.
Storage& hostStorage();

}  // namespace dorven::platform
