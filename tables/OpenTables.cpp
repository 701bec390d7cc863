/*
 * Keeps one state per table file, found from a path through idOf, with its opens, its watches and
 * its count of changes. A writer calls aboutToChange while the file still has its old content,
 * which runs the watches, and changed after the write, which only raises the count.
 */
#include "tables/OpenTables.h"

#include <algorithm>

#include "tables/DatabaseError.h"

namespace dorven::tables {

OpenTables& OpenTables::instance() {
  static OpenTables registry;
  return registry;
}

// Looks up the spelling as given, then its normal form, so "data/./a.db" and "data/a.db" share one
// number. The number is the index into states_.
OpenTables::TableId OpenTables::idOf(const std::filesystem::path& table) const {
  auto [spelling, added] = spellings_.try_emplace(table.native(), 0);
  if (added) {
    auto [normal, isNew] = byNormalPath_.try_emplace(table.lexically_normal().string(), states_.size());
    if (isNew) states_.emplace_back();
    spelling->second = normal->second;
  }
  return spelling->second;
}

void OpenTables::acquire(const std::filesystem::path& table, bool exclusive) {
  TableState& opens = state(table);
  // Checked before anything is counted, so a refused open leaves nothing to release.
  if (opens.exclusive || (exclusive && opens.shared > 0)) throw TableInUseError(table);
  if (exclusive)
    opens.exclusive = true;
  else
    ++opens.shared;
}

void OpenTables::release(const std::filesystem::path& table, bool exclusive) {
  TableState& opens = state(table);
  if (exclusive)
    opens.exclusive = false;
  else if (opens.shared > 0)
    --opens.shared;
}

bool OpenTables::isOpen(const std::filesystem::path& table) const {
  const TableState& opens = state(table);
  return opens.exclusive || opens.shared > 0;
}

OpenTables::WatchId OpenTables::watch(const std::filesystem::path& table, std::function<void()> beforeChange) {
  const WatchId id = nextWatch_++;
  TableState& watched = state(table);
  watched.watches.push_back(Watch{id, std::move(beforeChange)});
  // The pointer stays good because states_ is a deque that only grows at its end.
  watched_[id] = &watched;
  return id;
}

void OpenTables::unwatch(WatchId id) {
  const auto found = watched_.find(id);
  // An id already unwatched is passed over.
  if (found == watched_.end()) return;
  std::erase_if(found->second->watches, [id](const Watch& w) { return w.id == id; });
  watched_.erase(found);
}

void OpenTables::aboutToChange(const std::filesystem::path& table) { aboutToChange(idOf(table)); }

void OpenTables::aboutToChange(TableId table) {
  TableState& changing = states_[table];
  if (changing.watches.empty()) return;
  // A watcher may unwatch itself (or others) while it runs.
  std::vector<WatchId> ids;
  ids.reserve(changing.watches.size());
  for (const Watch& w : changing.watches) ids.push_back(w.id);
  // Each id is looked up again, since an earlier watcher may have removed it.
  for (WatchId id : ids) {
    const auto found =
        std::find_if(changing.watches.begin(), changing.watches.end(), [id](const Watch& w) { return w.id == id; });
    if (found == changing.watches.end()) continue;
    // Run from a copy: a callback that unwatches itself destroys the stored function while it is
    // still running.
    std::function<void()> run = found->beforeChange;
    run();
  }
}

std::uint64_t OpenTables::changeCount(const std::filesystem::path& table) const { return state(table).changes; }

void OpenTables::changed(const std::filesystem::path& table) { changed(idOf(table)); }

void OpenTables::changed(TableId table) { ++states_[table].changes; }

}  // namespace dorven::tables
