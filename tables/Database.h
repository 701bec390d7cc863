#pragma once
// A named database: a driver and one parameter line "path=" with the folder of
// its tables, as a drive path. Connecting does not test the folder; a table
// opened in a missing folder fails then, naming it.
//
// A connection holds no file: tables open and close their own files, so a
// connected database with no open table keeps nothing of its folder busy, and
// a restructure or pack may rewrite any closed table of it.

#include <string>
#include <vector>

namespace dorven::tables {

class Database {
 public:
  // name: "DORVENDB", "LEDVIADB"; driver: "Standard" (Paradox).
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

 private:
  std::string name_;
  std::string driver_;
  std::vector<std::string> params_;
  bool connected_ = false;
};

}  // namespace dorven::tables
