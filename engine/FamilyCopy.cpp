/*
 * Finds the files that share a table's base name and copies them under a new one. copyFamily lists
 * the source with familyFiles, checks that the target name is free, then reads each file whole,
 * lets renameInside replace the table name stored in it, and writes the result. tableNameOffset
 * locates that name by file kind and gives nothing when the layout does not fit the bytes, in
 * which case the content is copied unchanged.
 */
#include "engine/FamilyCopy.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "engine/Errors.h"
#include "engine/Header.h"
#include "platform/AsciiCase.h"

namespace dorven::engine {

namespace {

namespace fs = std::filesystem;

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::uint8_t> readAll(platform::Storage& storage, const fs::path& path) {
  auto file = storage.openRead(path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->size()));
  bytes.resize(file->readAt(0, bytes));
  return bytes;
}

// Where a file keeps its table's name, if it does: the .DB and the .Xnn after
// the field array, the .PX and .Ynn after the key types, the .VAL in its
// footer (a 79-byte path).
std::optional<std::size_t> tableNameOffset(const std::vector<std::uint8_t>& bytes, const std::string& name,
                                           std::size_t& area) {
  auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8); };
  // The top byte is widened before its shift: as an int, 0x80 << 24 would be negative and spread
  // its sign over the upper half of a 64-bit size. The caller checks the bounds.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<std::size_t>(bytes[at + 3]) << 24;
  };
  if (hasExtension(name, ".val")) {
    // 0x0D is the end of the four-byte footer offset read at 0x09.
    if (bytes.size() < 0x0D) return std::nullopt;
    const std::size_t footer = u32(0x09);
    if (footer + 6 > bytes.size()) return std::nullopt;
    const std::size_t fields = u16(footer);
    const std::size_t at = footer + 6 + 2 * fields + 2 * fields;
    area = 79;
    if (at + area > bytes.size()) return std::nullopt;
    return at;
  }
  if (bytes.size() < 0x78) return std::nullopt;
  const std::uint8_t version = bytes[0x39];
  area = version >= 12 ? 261 : 79;
  const std::size_t fields = u16(0x21);
  const std::size_t keyFields = u16(0x21);
  std::size_t at = 0;
  // The type picks the layout. For types other than 1, 4 and 7 the name follows the per-field
  // arrays: with 3 fields it starts at 0x78 + 6 + 4 + 12 = 0x8E.
  const std::uint8_t type = bytes[0x04];
  if (type == 1 || type == 4 || type == 7) at = 0x58 + 2 * keyFields + 4;          // .PX, .Ynn, .YGn
  else if (version >= 5) at = 0x78 + 2 * fields + 4 + 4 * fields;                 // .DB, .Xnn, .XGn
  else return std::nullopt;
  // renameInside reads and clears the whole area, so all of it must lie within the file.
  if (at + area > bytes.size()) return std::nullopt;
  return at;
}

void renameInside(std::vector<std::uint8_t>& bytes, const std::string& fileName, const std::string& oldBase,
                  const std::string& newBase) {
  std::size_t area = 0;
  auto at = tableNameOffset(bytes, fileName, area);
  if (!at) return;
  std::string stored(reinterpret_cast<const char*>(&bytes[*at]), strnlen(reinterpret_cast<const char*>(&bytes[*at]), area));
  // The stored name may carry a path or an extension: only the base name changes.
  const std::size_t slash = stored.find_last_of("\\/:");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Searching from the start of the base name keeps a dot in a folder name from being taken for
  // the extension. C:\my.data\old.db thus becomes C:\my.data\new.db.
  const std::size_t dot = stored.find('.', start);
  const std::size_t end = dot == std::string::npos ? stored.size() : dot;
  if (platform::lowerAscii(stored.substr(start, end - start)) != platform::lowerAscii(oldBase)) return;
  const std::string renamed = stored.substr(0, start) + newBase + stored.substr(end);
  // A zero byte must still fit after the name, so 78 characters is the longest for a 79-byte area;
  // a longer one leaves the stored name as it was.
  if (renamed.size() >= area) return;
  // Clearing the area first leaves no tail of a longer old name behind.
  std::fill(bytes.begin() + *at, bytes.begin() + *at + area, 0);
  std::memcpy(&bytes[*at], renamed.data(), renamed.size());
}

}  // namespace

// The last condition requires the extension to begin at the name's first dot: T.DB matches .db,
// but T.OLD.DB does not.
bool hasExtension(const std::string& name, const std::string& extension) {
  return endsWith(platform::lowerAscii(name), platform::lowerAscii(extension)) && name.size() > extension.size() &&
         name.find('.') == name.size() - extension.size();
}

std::vector<std::string> familyFiles(platform::Storage& storage, const fs::path& folder, const std::string& base) {
  std::vector<std::string> names;
  // The dot is part of the prefix, so that table orders does not pick up orders2.db.
  const std::string wanted = platform::lowerAscii(base) + ".";
  for (const std::string& name : platform::namesIn(storage, folder)) {
    const std::string l = platform::lowerAscii(name);
    if (l.compare(0, wanted.size(), wanted) != 0) continue;
    if (l.find('.', wanted.size()) != std::string::npos) continue;  // scratch, backup, journal
    if (l.size() == wanted.size()) continue;
    names.push_back(name);
  }
  return names;
}

void requireFamilyWritable(platform::Storage& storage, const fs::path& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::optional<platform::EntryInfo> info;
    try {
      info = storage.examine(folder / name, platform::Links::Follow);
    } catch (const platform::IoError&) {
      continue;  // what cannot be examined is refused when it is opened
    }
    if (info && info->readOnly) throw platform::IoError(folder / name, "the file is read-only");
  }
}

void copyFamily(platform::Storage& storage, const fs::path& sourceDb, const fs::path& targetDb) {
  const fs::path sourceFolder = sourceDb.parent_path(), targetFolder = targetDb.parent_path();
  const std::string oldBase = sourceDb.stem().string(), newBase = targetDb.stem().string();
  const std::vector<std::string> names = familyFiles(storage, sourceFolder, oldBase);
  if (std::none_of(names.begin(), names.end(), [](const std::string& n) { return hasExtension(n, ".db"); }))
    throw NotFoundError(sourceDb);
  if (!familyFiles(storage, targetFolder, newBase).empty())
    throw NotWritableError(targetDb, "a table of that name exists");
  std::vector<fs::path> written;
  try {
    for (const std::string& name : names) {
      std::vector<std::uint8_t> bytes = readAll(storage, sourceFolder / name);
      renameInside(bytes, name, oldBase, newBase);
      // Everything from the first dot is kept as on disk, including its case.
      const fs::path target = targetFolder / (newBase + name.substr(name.find('.')));
      auto out = storage.openWrite(target, platform::OpenMode::CreateNew);
      // Recorded only once CreateNew has succeeded, so the cleanup below deletes files made by
      // this call and not one that was already there.
      written.push_back(target);
      out->writeAt(0, bytes);
      // Each file is synced before the folder, so that contents and names are both flushed by the
      // time the copy reports success.
      out->sync();
    }
    storage.syncFolder(targetFolder);
  } catch (...) {
    for (const fs::path& p : written) {
      // Each removal has its own try block, so one that fails with an IoError does not keep the
      // others from being removed or replace the error rethrown below.
      try {
        storage.remove(p);
      } catch (const platform::IoError&) {
        // The copy failed already; a leftover file is named in no table and is harmless.
      }
    }
    throw;
  }
}

}  // namespace dorven::engine
