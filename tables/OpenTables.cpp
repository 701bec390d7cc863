#include "tables/OpenTables.h"

#include <vector>

#include "tables/DatabaseError.h"

namespace dorven::tables {

OpenTables& OpenTables::instance() {
  static OpenTables registry;
  return registry;
}

// Asked for every record written and every lookup that checks its table, so
// each spelling of a path is normalised once.
const std::string& OpenTables::key(const std::filesystem::path& table) const {
  auto [it, added] = keys_.try_emplace(table.string());
  if (added) it->second = table.lexically_normal().string();
  return it->second;
}

void OpenTables::acquire(const std::filesystem::path& table, bool exclusive) {
  Opens& opens = opens_[key(table)];
  if (opens.exclusive || (exclusive && opens.shared > 0)) throw TableInUseError(table);
  if (exclusive)
    opens.exclusive = true;
  else
    ++opens.shared;
}

void OpenTables::release(const std::filesystem::path& table, bool exclusive) {
  auto it = opens_.find(key(table));
  if (it == opens_.end()) return;
  if (exclusive)
    it->second.exclusive = false;
  else if (it->second.shared > 0)
    --it->second.shared;
  if (!it->second.exclusive && it->second.shared == 0) opens_.erase(it);
}

bool OpenTables::isOpen(const std::filesystem::path& table) const { return opens_.contains(key(table)); }

OpenTables::WatchId OpenTables::watch(const std::filesystem::path& table, std::function<void()> beforeChange) {
  WatchId id = nextWatch_++;
  watches_[id] = Watch{key(table), std::move(beforeChange)};
  return id;
}

void OpenTables::unwatch(WatchId id) { watches_.erase(id); }

void OpenTables::aboutToChange(const std::filesystem::path& table) {
  const std::string name = key(table);
  // A watcher may unwatch itself (or others) while it runs.
  std::vector<WatchId> ids;
  for (const auto& [id, w] : watches_)
    if (w.table == name) ids.push_back(id);
  for (WatchId id : ids) {
    auto it = watches_.find(id);
    if (it == watches_.end()) continue;
    std::function<void()> run = it->second.beforeChange;
    run();
  }
}

std::uint64_t OpenTables::changeCount(const std::filesystem::path& table) const {
  auto it = changes_.find(key(table));
  return it == changes_.end() ? 0 : it->second;
}

void OpenTables::changed(const std::filesystem::path& table) { ++changes_[key(table)]; }

}  // namespace dorven::tables
