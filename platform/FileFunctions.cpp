/*
 * Carries out searches, deletions, copies, folder creation and existence tests on drive paths. A
 * public function maps its drive path to a host path through the DriveMap, then calls the Storage,
 * whose IoError is turned into a FileError that names the path as the caller knows it. Searches
 * read the whole folder once into a sorted list, which FileSearch then only steps through. The
 * helpers in the unnamed namespace hold the wording of the failures, so a change there changes the
 * texts that callers and tests see.
 */
#include "platform/FileFunctions.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "platform/FileError.h"
#include "platform/NameCase.h"
#include "platform/Wildcard.h"

namespace dorven::platform {

namespace {

// Attributes that keep an entry out of a search unless the mask asks for them.
constexpr unsigned kOptIn = faHidden | faSysFile | faVolumeID | faDirectory;

// The result reads "C:\A.DB: what (host path)", as FileError itself puts the shown path in front.
[[noreturn]] void fail(const std::string& shown, const std::filesystem::path& host, const std::string& what) {
  throw FileError(shown, what + " (" + host.string() + ")");
}

// The host's words for a storage's failure: its error code's text, or the
// storage's own reason when it gave no code (a refusal of what is not a
// plain file).
std::string why(const IoError& error) { return error.code() ? error.code().message() : error.reason(); }

// not_a_directory counts as missing because a host gives it when a file stands where the path
// needs a folder, as in "C:\Data\appres.db\x".
bool isMissing(const IoError& error) {
  return error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory;
}

// Ranks the two dot entries ahead of the rest; by name alone, a file such as "-a" could come
// before them, as "-" has a lower character code than ".".
int dotRank(const std::string& name) {
  if (name == ".") return 0;
  if (name == "..") return 1;
  return 2;
}

// Names that differ only in case fall back to an exact comparison, so "DATA" comes before "Data"
// and the order does not depend on how the host lists them.
bool listedBefore(const FoundEntry& a, const FoundEntry& b) {
  if (dotRank(a.name) != dotRank(b.name)) return dotRank(a.name) < dotRank(b.name);
  const int order = compareNamesIgnoringCase(a.name, b.name);
  return order != 0 ? order < 0 : a.name < b.name;
}

// The kind gives one attribute and the other two are added to it: a read-only ".x" file gets
// faArchive, faReadOnly and faHidden, 0x20 + 0x01 + 0x02 = 0x23.
unsigned attributesOf(const std::string& name, const EntryInfo& info) {
  unsigned attributes = 0;
  switch (info.kind) {
    case EntryKind::Folder: attributes |= faDirectory; break;
    case EntryKind::File: attributes |= faArchive; break;
    case EntryKind::Link:
    case EntryKind::Other: attributes |= faSysFile; break;
  }
  if (info.readOnly) attributes |= faReadOnly;
  if (name.starts_with('.')) attributes |= faHidden;
  return attributes;
}

// The folder's entries with their attributes, without "." and ".."; nothing
// when the folder does not exist or is not a folder. An entry that cannot be
// examined (a link to nothing) is no file to find.
std::optional<std::vector<FoundEntry>> listFolder(Storage& storage, const std::filesystem::path& folder,
                                                  const std::string& shown) {
  std::vector<FolderEntry> listing;
  try {
    listing = storage.list(folder);
  } catch (const IoError& error) {
    // An absent folder is an empty search to the caller, while a folder that exists but cannot be
    // read is a failure.
    if (isMissing(error)) return std::nullopt;
    fail(shown, folder, "cannot read folder: " + why(error));
  }
  std::vector<FoundEntry> entries;
  for (FolderEntry& entry : listing) {
    if (!entry.info) continue;
    const unsigned attributes = attributesOf(entry.name, *entry.info);
    // The attributes are worked out before this line because the name is moved out of entry here.
    // Only plain files report a size; other kinds give 0.
    entries.push_back({std::move(entry.name), entry.info->kind == EntryKind::File ? entry.info->size : 0, attributes});
  }
  return entries;
}

// File stands for whatever exists and is not a folder, devices and pipes included.
enum class Kind { Missing, File, Folder };

// Links are followed, so a link to a folder counts as a folder. A failed look throws instead of
// passing for Missing.
Kind kindOf(Storage& storage, const std::filesystem::path& path, const std::string& shown) {
  std::optional<EntryInfo> info;
  try {
    info = storage.examine(path, Links::Follow);
  } catch (const IoError& error) {
    fail(shown, path, "cannot examine: " + why(error));
  }
  if (!info) return Kind::Missing;
  return info->kind == EntryKind::Folder ? Kind::Folder : Kind::File;
}

// Why a path could not be found: its folder or the entry itself is missing.
std::string missingWhat(Storage& storage, const std::filesystem::path& host) {
  // Looks at the parent only after the entry was found missing, to tell the user which of the two
  // is absent.
  return isFolder(storage, host.parent_path()) ? "does not exist" : "folder does not exist";
}

// The source opened for the copy, or why not, in the words the copy uses.
std::unique_ptr<ReadableFile> openSource(Storage& storage, const std::filesystem::path& source,
                                         const std::string& shown) {
  try {
    return storage.openRead(source);
  } catch (const IoError& error) {
    if (isMissing(error)) fail(shown, source, "cannot copy: " + missingWhat(storage, source));
    fail(shown, source, "cannot copy: " + why(error));
  }
}

// A new target for the copy. The storage refuses an existing entry that is
// not a plain file without the host's code: that too is a target that exists.
std::unique_ptr<WritableFile> createTarget(Storage& storage, const std::filesystem::path& target,
                                           const std::string& shown) {
  try {
    return storage.openWrite(target, OpenMode::CreateNew);
  } catch (const IoError& error) {
    // Existence is learned from the refused creation. Where the refusal has no error code, a
    // second look at the target tells an occupied name from another failure.
    if (error.code() == std::errc::file_exists || (!error.code() && storage.exists(target)))
      fail(shown, target, "cannot copy onto it: the target exists");
    if (isMissing(error)) fail(shown, target, "cannot copy: folder does not exist");
    fail(shown, target, "cannot create: " + why(error));
  }
}

// Copies in blocks of up to 65536 bytes until a read gives nothing. Read failures name the source
// and write failures the target, which is why both pairs of paths are passed in. A file of 200000
// bytes, read in full blocks, takes three of them and a last one of 3392.
void copyData(const ReadableFile& from, const std::string& shownSource, const std::filesystem::path& source,
              WritableFile& to, const std::string& shownTarget, const std::filesystem::path& target) {
  std::array<std::uint8_t, 1 << 16> buffer;
  for (std::uint64_t offset = 0;;) {
    std::size_t got = 0;
    try {
      got = from.readAt(offset, buffer);
    } catch (const IoError& error) {
      fail(shownSource, source, "cannot read: " + why(error));
    }
    if (got == 0) return;
    try {
      // Only the bytes just read are passed on; the rest of the buffer may still hold data of the
      // block before.
      to.writeAt(offset, std::span<const std::uint8_t>(buffer.data(), got));
    } catch (const IoError& error) {
      fail(shownTarget, target, "cannot write: " + why(error));
    }
    offset += got;
  }
}

void createOneFolder(Storage& storage, const std::filesystem::path& path, const std::string& shown) {
  try {
    storage.createFolder(path);
  } catch (const IoError& error) {
    if (error.code() == std::errc::file_exists) fail(shown, path, "cannot create folder: it exists");
    if (isMissing(error)) fail(shown, path, "cannot create folder: its parent folder does not exist");
    fail(shown, path, "cannot create folder: " + why(error));
  }
}

}  // namespace

// Splits the pattern after its last separator: "C:\Data\*.db" gives the folder "C:\Data\" and the
// name pattern "*.db". A pattern without a separator leaves an empty folder text, which
// DrivePath::parse refuses with a FileError.
std::vector<FoundEntry> findFiles(Storage& storage, const DriveMap& drives, std::string_view pattern, unsigned mask) {
  const std::size_t lastSeparator = pattern.find_last_of("\\/");
  const DrivePath folder =
      DrivePath::parse(pattern.substr(0, lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1));
  const std::string_view namePattern = pattern.substr(lastSeparator + 1);
  // A pattern that ends in a separator names no entry, so the search ends before the drive is
  // mapped or the folder read.
  if (namePattern.empty()) return {};

  std::optional<std::vector<FoundEntry>> listing = listFolder(storage, drives.hostPath(folder), folder.text());
  if (!listing) return {};
  if (!folder.components.empty()) {
    // Added with faDirectory alone, not through attributesOf, which would mark them hidden for
    // their leading dot and drop them from a search with only faDirectory in its mask. They still
    // have to match the name pattern.
    listing->push_back({".", 0, faDirectory});
    listing->push_back({"..", 0, faDirectory});
  }
  std::vector<FoundEntry> found;
  for (FoundEntry& entry : *listing) {
    // Drops an entry that has an opt-in attribute the mask lacks. A hidden file has 0x22, of which
    // kOptIn keeps 0x02; a mask of 0x10 leaves that bit standing and the file is skipped, a mask
    // of 0x3F clears it. A hidden folder needs both bits in the mask.
    if ((entry.attributes & kOptIn & ~mask) != 0) continue;
    if (matchesWildcard(namePattern, entry.name)) found.push_back(std::move(entry));
  }
  std::sort(found.begin(), found.end(), listedBefore);
  return found;
}

// The index stops at the end of the list, so further calls keep returning false.
bool FileSearch::findNext() {
  if (found()) ++index_;
  return found();
}

void FileSearch::findClose() {
  entries_.clear();
  index_ = 0;
}

// The list is complete before the first entry is given out, so a caller may delete files while
// walking it.
FileSearch findFirst(Storage& storage, const DriveMap& drives, std::string_view pattern, unsigned mask) {
  return FileSearch(findFiles(storage, drives, pattern, mask));
}

void deleteFile(Storage& storage, const DriveMap& drives, std::string_view path) {
  const std::filesystem::path host = drives.hostPath(path);
  const std::string shown(path);
  std::optional<EntryInfo> info;
  try {
    // Links are not followed, so the checks below apply to the link itself and not to what it
    // points to.
    info = storage.examine(host, Links::DoNotFollow);
  } catch (const IoError& error) {
    fail(shown, host, "cannot delete: " + why(error));
  }
  if (!info) fail(shown, host, "cannot delete: " + missingWhat(storage, host));
  if (info->kind == EntryKind::Folder) fail(shown, host, "cannot delete: it is a folder");
  // The superuser may unlink anything; Windows refuses a read-only file to everyone.
  if (info->kind == EntryKind::File && info->readOnly) fail(shown, host, "cannot delete: the file is read-only");
  try {
    storage.remove(host);
  } catch (const IoError& error) {
    fail(shown, host, "cannot delete: " + why(error));
  }
}

void copyFile(Storage& storage, const DriveMap& drives, std::string_view source, std::string_view target) {
  const std::filesystem::path hostSource = drives.hostPath(source);
  const std::filesystem::path hostTarget = drives.hostPath(target);
  const std::string shownSource(source);
  const std::string shownTarget(target);
  // Neither through a link nor from a FIFO, which would wait for a writer for ever.
  const std::unique_ptr<ReadableFile> from = openSource(storage, hostSource, shownSource);
  // Created only once the source is open, so a source that cannot be copied leaves no empty target
  // behind.
  std::unique_ptr<WritableFile> to = createTarget(storage, hostTarget, shownTarget);
  // The try block starts after createTarget on purpose: if it covered the creation, a refusal
  // because the target exists would lead to that existing file being removed. copyData reports
  // storage failures as FileError, the type caught here.
  try {
    copyData(*from, shownSource, hostSource, *to, shownTarget, hostTarget);
  } catch (const FileError&) {
    // The target is closed before it is removed, since Windows normally does not delete a file
    // that is still open.
    to.reset();
    storage.remove(hostTarget);
    throw;
  }
}

void createFolder(Storage& storage, const DriveMap& drives, std::string_view path) {
  createOneFolder(storage, drives.hostPath(path), std::string(path));
}

// Works down from the root one level at a time: for "C:\A\B" it looks at "C:\A", creates it if
// missing, then does the same for "C:\A\B". Each level is mapped after the one above it is in
// place, and a failure names the level that caused it. A bare root has no levels, so nothing is
// looked at or created.
void createFolders(Storage& storage, const DriveMap& drives, std::string_view path) {
  const DrivePath full = DrivePath::parse(path);
  DrivePath level = full;
  level.components.clear();
  for (const std::string& component : full.components) {
    level.components.push_back(component);
    const std::filesystem::path host = drives.hostPath(level);
    switch (kindOf(storage, host, level.text())) {
      case Kind::Folder: break;
      case Kind::Missing: createOneFolder(storage, host, level.text()); break;
      case Kind::File: throw FileError(level.text(), "cannot create folder: a file of that name exists");
    }
  }
}

bool fileExists(Storage& storage, const DriveMap& drives, std::string_view path) {
  return kindOf(storage, drives.hostPath(path), std::string(path)) == Kind::File;
}

bool folderExists(Storage& storage, const DriveMap& drives, std::string_view path) {
  return kindOf(storage, drives.hostPath(path), std::string(path)) == Kind::Folder;
}

// This form and the ones below only supply hostStorage() and leave the work to the function of the
// same name that takes a storage.
std::vector<FoundEntry> findFiles(const DriveMap& drives, std::string_view pattern, unsigned mask) {
  return findFiles(hostStorage(), drives, pattern, mask);
}

FileSearch findFirst(const DriveMap& drives, std::string_view pattern, unsigned mask) {
  return findFirst(hostStorage(), drives, pattern, mask);
}

void deleteFile(const DriveMap& drives, std::string_view path) { deleteFile(hostStorage(), drives, path); }

void copyFile(const DriveMap& drives, std::string_view source, std::string_view target) {
  copyFile(hostStorage(), drives, source, target);
}

void createFolder(const DriveMap& drives, std::string_view path) { createFolder(hostStorage(), drives, path); }

void createFolders(const DriveMap& drives, std::string_view path) { createFolders(hostStorage(), drives, path); }

bool fileExists(const DriveMap& drives, std::string_view path) { return fileExists(hostStorage(), drives, path); }

bool folderExists(const DriveMap& drives, std::string_view path) { return folderExists(hostStorage(), drives, path); }

}  // namespace dorven::platform
