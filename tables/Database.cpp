/*
 * Turns a database's "path=" parameter and a table name into host files. Finding a table's file
 * first checks the folder, then maps the joined drive path through the drive map; storage and
 * drive map are the host's unless setFileSystem replaced them.
 */
#include "tables/Database.h"

#include <algorithm>

#include "platform/AsciiCase.h"
#include "platform/FileError.h"
#include "tables/DatabaseError.h"

namespace dorven::tables {

Database::Database(std::string name, std::string driverName)
    : name_(std::move(name)), driver_(std::move(driverName)) {}

// The first matching line wins: "PATH=C:\DATA" gives "C:\DATA".
std::string Database::path() const {
  static constexpr std::string_view key = "path=";
  for (const std::string& line : params_) {
    if (line.size() < key.size()) continue;
    if (platform::equalIgnoringAsciiCase(std::string_view(line).substr(0, key.size()), key)) return line.substr(key.size());
  }
  return {};
}

// The storage is kept as a pointer and must outlive its use here; a null drive map brings back the
// host's.
void Database::setFileSystem(platform::Storage& storage, std::shared_ptr<const platform::DriveMap> drives) {
  storage_ = &storage;
  drives_ = std::move(drives);
}

platform::Storage& Database::storage() const { return storage_ != nullptr ? *storage_ : platform::hostStorage(); }

const platform::DriveMap& Database::drives() const {
  if (!drives_) drives_ = std::make_shared<const platform::DriveMap>(platform::hostDriveMap());
  return *drives_;
}

std::filesystem::path Database::hostFolder() const {
  const std::string folder = path();
  if (folder.empty()) throw FolderNotFoundError(name_, folder);
  std::filesystem::path host;
  try {
    // A path that the drive map cannot translate is reported like a missing folder.
    host = drives().hostPath(folder);
  } catch (const platform::FileError&) {
    throw FolderNotFoundError(name_, folder);
  }
  if (!platform::isFolder(storage(), host)) throw FolderNotFoundError(name_, folder);
  return host;
}

std::filesystem::path Database::tableFile(std::string_view tableName) const {
  // Called for its check alone; the result is not needed.
  hostFolder();
  std::string folder = path();
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return drives().hostPath(folder + tableFileName(tableName));
}

std::string tableFileName(std::string_view tableName) {
  std::string name(tableName);
  if (std::filesystem::path(name).extension().empty()) name += ".db";
  return name;
}

}  // namespace dorven::tables
