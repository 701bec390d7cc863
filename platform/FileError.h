#pragma once
// The one failure of the drive-path file functions: carries the path the
// caller named (a drive path, or a host path where one was given) and what
// went wrong with it.

#include <stdexcept>
#include <string>

namespace dorven::platform {

class FileError : public std::runtime_error {
 public:
  FileError(std::string path, const std::string& what);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace dorven::platform
