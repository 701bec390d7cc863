#pragma once
// A run that must not go on because of the state of the old data or of the
// folders (a damaged table, a folder in use), found before the run changed
// the old folder. It is reported as a refusal, not as a failed run: nothing
// was converted and nothing of the old data was touched.

#include <stdexcept>
#include <string>

namespace dorven::app {

class RunRefusal : public std::runtime_error {
 public:
  explicit RunRefusal(const std::string& why) : std::runtime_error(why) {}
};

}  // namespace dorven::app
