#pragma once
// The tables this program has open, by host file, so that an exclusive open
// can be refused while another open of the same table exists, and so that
// open query results can take their fixed copy before a table they stream
// from is changed. One registry for the whole process (one thread).

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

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

  // The same for a writer that reports every record it writes: the table by
  // a number that stands for it as long as the program runs.
  using TableId = std::size_t;
  TableId idOf(const std::filesystem::path& table) const;
  void aboutToChange(TableId table);
  void changed(TableId table);

 private:
  struct Watch {
    WatchId id;
    std::function<void()> beforeChange;
  };
  struct TableState {
    int shared = 0;
    bool exclusive = false;
    std::uint64_t changes = 0;
    std::vector<Watch> watches;  // in the order they were made
  };
  TableState& state(const std::filesystem::path& table) const { return states_[idOf(table)]; }

  // Never removed, so that change counts outlive opens.
  mutable std::deque<TableState> states_;
  mutable std::map<std::string, TableId> byNormalPath_;
  // Each spelling of a path is normalised once.
  mutable std::unordered_map<std::filesystem::path::string_type, TableId> spellings_;
  std::unordered_map<WatchId, TableState*> watched_;
  WatchId nextWatch_ = 1;
};

}  // namespace dorven::tables
