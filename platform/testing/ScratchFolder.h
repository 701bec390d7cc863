#pragma once
// For tests: a fresh host folder, removed with all it holds when the test ends,
// and small helpers to lay out files in it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

namespace dorven::platform::testing {

// Removes a folder with all it holds. Windows deletes no file that has the
// read-only attribute, so every entry is made writable first.
inline void removeTree(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  std::filesystem::remove_all(folder);
}

class ScratchFolder {
 public:
  // A name no other test process takes: creating an existing folder fails.
  ScratchFolder() {
    std::random_device random;
    do {
      std::ostringstream name;
      name << "dorven-" << std::hex << random() << random();
      path_ = std::filesystem::temp_directory_path() / name.str();
    } while (!std::filesystem::create_directory(path_));
    // The owner's alone, as a temporary folder should be.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file (and any folders above it) below the scratch folder. The
  // relative path may join its names with '/'; the path returned is spelled
  // as the host spells paths, as the program builds them.
  std::filesystem::path file(const std::filesystem::path& relative, const std::string& content = "") const {
    const std::filesystem::path full = (path_ / relative).make_preferred();
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
    return full;
  }

  std::filesystem::path folder(const std::filesystem::path& relative) const {
    const std::filesystem::path full = (path_ / relative).make_preferred();
    std::filesystem::create_directories(full);
    return full;
  }

 private:
  std::filesystem::path path_;
};

inline std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace dorven::platform::testing
