#pragma once
// The Windows file functions the program needs, on drive paths mapped through
// a DriveMap: searching a folder, deleting, copying, creating folders and
// testing for files and folders. Every failure throws FileError carrying the
// drive path and what went wrong.

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/Storage.h"

namespace dorven::platform {

// Attributes of a found entry, and the mask of a search, with the values of
// the Windows search.
constexpr unsigned faReadOnly = 0x01;  // no write permission for the owner
constexpr unsigned faHidden = 0x02;    // on POSIX hosts: a name beginning with "."
constexpr unsigned faSysFile = 0x04;   // on POSIX hosts: neither file nor folder (device, pipe, socket)
constexpr unsigned faVolumeID = 0x08;
constexpr unsigned faDirectory = 0x10;
constexpr unsigned faArchive = 0x20;  // every plain file
constexpr unsigned faAnyFile = 0x3F;

struct FoundEntry {
  std::string name;  // as on disk
  std::uint64_t size = 0;
  unsigned attributes = 0;
};

// Each function works on the files of `storage`; its form without a storage
// works on the host's.

// The entries of the folder of pattern (a drive path whose last name may hold
// the wildcards of Wildcard.h) whose names match that last name. Plain files
// are always included; folders, hidden and system files only when their
// attribute is in mask. With faDirectory, a folder other than a drive's root
// also gives its "." and ".." entries. Sorted as a Windows listing: "." and
// ".." first, then by name without regard to case. A folder that does not
// exist gives no entries, as the Windows search finds nothing there.
std::vector<FoundEntry> findFiles(Storage& storage, const DriveMap& drives, std::string_view pattern, unsigned mask);
std::vector<FoundEntry> findFiles(const DriveMap& drives, std::string_view pattern, unsigned mask);

// The Windows search as the design calls it: findFirst, then findNext until
// it returns false, then findClose (or the end of the object's life).
class FileSearch {
 public:
  explicit FileSearch(std::vector<FoundEntry> entries) : entries_(std::move(entries)) {}
  bool found() const { return index_ < entries_.size(); }
  // REQUIRES: found().
  const FoundEntry& entry() const {
    assert(found());
    return entries_[index_];
  }
  // Moves to the next entry; false when there is none.
  bool findNext();
  void findClose();

 private:
  std::vector<FoundEntry> entries_;
  std::size_t index_ = 0;
};

FileSearch findFirst(Storage& storage, const DriveMap& drives, std::string_view pattern, unsigned mask);
FileSearch findFirst(const DriveMap& drives, std::string_view pattern, unsigned mask);

// Fails for a missing file, a folder and a read-only file (whoever runs the
// program, root included, as Windows would refuse it).
void deleteFile(Storage& storage, const DriveMap& drives, std::string_view path);
void deleteFile(const DriveMap& drives, std::string_view path);

// Copies the data of the file source to a new file target. Fails, changing
// nothing, when target exists (in any case of its name) or its folder does
// not; fails when source is missing or not a plain file of its own (a link, a
// file with another name, a folder, a FIFO or a device), without following
// the link or waiting on the FIFO. A partly written target is removed. No
// limit on the length of either path. Written from start to end.
void copyFile(Storage& storage, const DriveMap& drives, std::string_view source, std::string_view target);
void copyFile(const DriveMap& drives, std::string_view source, std::string_view target);

// One folder, whose parent must exist; fails when the folder exists.
void createFolder(Storage& storage, const DriveMap& drives, std::string_view path);
void createFolder(const DriveMap& drives, std::string_view path);
// The folder and every missing folder above it; an existing folder is fine.
void createFolders(Storage& storage, const DriveMap& drives, std::string_view path);
void createFolders(const DriveMap& drives, std::string_view path);

// True for an existing entry that is not a folder.
bool fileExists(Storage& storage, const DriveMap& drives, std::string_view path);
bool fileExists(const DriveMap& drives, std::string_view path);
bool folderExists(Storage& storage, const DriveMap& drives, std::string_view path);
bool folderExists(const DriveMap& drives, std::string_view path);

}  // namespace dorven::platform
