#pragma once
// A named database: a driver and one parameter line "path=" with the folder of
// its tables, as a drive path. Connecting does not test the folder; a table
// opened in a missing folder fails then, naming it.
//
// A connection holds no file: tables open and close their own files, so a
// connected database with no open table keeps nothing of its folder busy, and
// a restructure or pack may rewrite any closed table of it. Opening a table
// connects its database when it is not connected, as the classic components
// do for a database that does not keep its connection.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/Storage.h"

namespace dorven::tables {

class Database {
 public:
  // name: the alias, e.g. "MYDB"; driver: "Standard" (Paradox).
  explicit Database(std::string name, std::string driverName = "Standard");

  const std::string& databaseName() const { return name_; }
  const std::string& driverName() const { return driver_; }

  // The parameter lines ("path=C:\DATA"); changed only while disconnected.
  std::vector<std::string>& params() { return params_; }
  const std::vector<std::string>& params() const { return params_; }

  void connect() { connected_ = true; }
  void disconnect() { connected_ = false; }
  bool connected() const { return connected_; }

  // The value of the "path=" line (name matched without regard to case), as
  // given; empty when there is none.
  std::string path() const;

  // Where drive paths lead and through what the files are reached: the host's
  // own drive map and storage unless a caller (a test) gives others.
  void setFileSystem(platform::Storage& storage, std::shared_ptr<const platform::DriveMap> drives);
  platform::Storage& storage() const;

  // Where the engine's warnings about this database's tables go (an index it
  // could not rebuild, validity checks it dropped); without a sink they are
  // lost. The sink is called with the text, without "WARNING".
  void setWarningSink(std::function<void(const std::string&)> sink) { warningSink_ = std::move(sink); }
  void warn(const std::string& text) const {
    if (warningSink_) warningSink_(text);
  }

  // The host folder of path(). Throws FolderNotFoundError when there is no
  // path or no such folder.
  std::filesystem::path hostFolder() const;

  // The host file of a table of this database: the name as given, with ".db"
  // added when it has no extension, matched without regard to case. The file
  // need not exist. Throws FolderNotFoundError as hostFolder does.
  std::filesystem::path tableFile(std::string_view tableName) const;

 private:
  const platform::DriveMap& drives() const;

  std::string name_;
  std::string driver_;
  std::vector<std::string> params_;
  bool connected_ = false;
  platform::Storage* storage_ = nullptr;
  mutable std::shared_ptr<const platform::DriveMap> drives_;
  std::function<void(const std::string&)> warningSink_;
};

// The table name with ".db" added when it has no extension ("people" -> "people.db").
std::string tableFileName(std::string_view tableName);

}  // namespace dorven::tables
