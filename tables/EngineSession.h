#pragma once
// The engine's session. Our engine keeps no network control folder of its
// own: the session reports the folder of its database as it, so that whatever
// asks the session for that folder finds the tables there.

#include <string>

#include "common/NetFileSource.h"
#include "tables/Database.h"

namespace dorven::tables {

class EngineSession : public NetFileSource {
 public:
  explicit EngineSession(const Database& database) : database_(database) {}
  // The database's "path=" folder as given (a drive path).
  std::string netFileDir() const override { return database_.path(); }

 private:
  const Database& database_;
};

}  // namespace dorven::tables
