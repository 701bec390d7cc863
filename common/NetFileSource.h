#pragma once
// What the helpers need of the database engine's session: its network control
// folder. The session implements it; tests pass a fake.

#include <string>

namespace dorven {

class NetFileSource {
 public:
  virtual ~NetFileSource() = default;
  // The folder as the session holds it, with or without a trailing "\".
  // Throws whatever the engine throws when it cannot tell.
  virtual std::string netFileDir() const = 0;
};

}  // namespace dorven
