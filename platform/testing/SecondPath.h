#pragma once
// For tests: a second host path to an existing folder, the way a user reaches
// their data through another mount. A bind mount where the test may mount (it
// runs as root), else a symbolic link. The mount is undone when the object
// goes, also when the test fails; keep the object shorter-lived than the
// scratch folder holding it, so that removing the scratch never reaches
// through the mount.

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

namespace dorven::platform::testing {

class SecondPath {
 public:
  SecondPath(const std::filesystem::path& folder, const std::filesystem::path& at) : path_(at) {
    std::filesystem::create_directory(at);
    if (::geteuid() == 0 && ::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      mounted_ = true;
      return;
    }
    std::filesystem::remove(at);
    std::filesystem::create_directory_symlink(folder, at);
  }
  ~SecondPath() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SecondPath(const SecondPath&) = delete;
  SecondPath& operator=(const SecondPath&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool isMount() const { return mounted_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
};

}  // namespace dorven::platform::testing
