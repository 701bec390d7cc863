#pragma once
// The tables this program has open, by host file, so that an exclusive open
// can be refused while another open of the same table exists, and so that
// open query results can take their fixed copy before a table they stream
// from is changed. One registry for the whole process (one thread).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

namespace dorven::tables {

class OpenTables {
 public:
  static OpenTables& instance();

  // Records an open of `table`. Throws TableInUseError when an exclusive open
  // meets any other open, or any open meets an exclusive one.
  void acquire(const std::filesystem::path& table, bool exclusive);
  void release(const std::filesystem::path& table, bool exclusive);
  bool isOpen(const std::filesystem::path& table) const;

  // `beforeChange` runs each time the table is about to be written, until unwatched.
  using WatchId = std::uint64_t;
  WatchId watch(const std::filesystem::path& table, std::function<void()> beforeChange);
  void unwatch(WatchId id);

  // Writers call this before they change any file of the table.
  void aboutToChange(const std::filesystem::path& table);
  // Counts the changes made to a table by this program, so that a reader can
  // tell whether what it holds is still the table's content.
  std::uint64_t changeCount(const std::filesystem::path& table) const;
  void changed(const std::filesystem::path& table);

 private:
  struct Opens {
    int shared = 0;
    bool exclusive = false;
  };
  struct Watch {
    std::string table;
    std::function<void()> beforeChange;
  };
  const std::string& key(const std::filesystem::path& table) const;

  std::map<std::string, Opens> opens_;
  std::map<WatchId, Watch> watches_;
  std::map<std::string, std::uint64_t> changes_;
  mutable std::unordered_map<std::string, std::string> keys_;  // path as given -> normalised
  WatchId nextWatch_ = 1;
};

}  // namespace dorven::tables
