#include "engine/ValidityFile.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "engine/Codec.h"
#include "engine/FamilyCopy.h"
#include "engine/ValidityChecks.h"

namespace dorven::engine {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNextFieldIdAt = 0x07;
constexpr std::size_t kFooterOffsetAt = 0x09;
constexpr std::size_t kReferenceSectionAt = 0x0D;
constexpr std::size_t kTablePathSize = 79;

std::vector<std::uint8_t> readAll(platform::Storage& storage, const fs::path& path) {
  auto file = storage.openRead(path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->size()));
  bytes.resize(file->readAt(0, bytes));
  return bytes;
}

// How the checks of the old fields fit the new table: as they are, or with
// the values of widened fields stored again.
enum class Fit { Unchanged, Widened };

// The fit, or the reason the checks no longer fit. Checks are kept by field
// position, so every old field must keep its place, and its storage unless it
// widens exactly.
std::variant<Fit, std::string> fitOf(const FamilyChange& change) {
  const auto& oldFields = change.oldHeader.fields;
  Fit fit = Fit::Unchanged;
  for (std::size_t i = 0; i < oldFields.size(); ++i) {
    if (i >= change.sources.size() || change.sources[i] != static_cast<int>(i))
      return "field \"" + oldFields[i].name + "\" was dropped or moved";
    const FieldDescriptor& now = change.newHeader.fields[i];
    if (now.kind == oldFields[i].kind && now.sizeByte == oldFields[i].sizeByte) continue;
    if (!widensExactly(oldFields[i], now, change.newHeader.sortOrderName))
      return "field \"" + oldFields[i].name + "\" changed its type or size";
    fit = Fit::Widened;
  }
  return fit;
}

// The check entries for the new table: those of the file, or, when fields
// widened, the same checks stored again; or the reason they cannot be kept.
std::variant<std::vector<std::uint8_t>, std::string> entriesFor(const std::vector<std::uint8_t>& bytes,
                                                                std::size_t footer, const FamilyChange& change,
                                                                Fit fit) {
  if (fit == Fit::Unchanged) return std::vector<std::uint8_t>(bytes.begin() + kCheckEntriesAt, bytes.begin() + footer);
  // Referential integrity names another table's fields, whose types did not change.
  if (codec::getU32(&bytes[kReferenceSectionAt]) != 0)
    return std::string("a field changed its type and the file holds referential integrity");
  const std::size_t oldCount = codec::getU16(&bytes[footer]);
  const auto& oldFields = change.oldHeader.fields;
  if (oldCount != oldFields.size()) return std::string("its field list is not the table's");
  for (std::size_t i = 0; i < oldCount; ++i) {
    const std::uint8_t* type = &bytes[footer + 6 + 2 * oldCount + 2 * i];
    if (type[0] != static_cast<std::uint8_t>(oldFields[i].kind) || type[1] != oldFields[i].sizeByte)
      return std::string("its field list is not the table's");
  }
  return widenCheckEntries(std::span(bytes).subspan(kCheckEntriesAt, footer - kCheckEntriesAt), bytes[0x02], oldFields,
                           change.newHeader.fields);
}

// The .VAL with the new family stamp, its checks for the new fields, and the
// new field list in its footer, or the reason it cannot be rewritten.
std::variant<std::vector<std::uint8_t>, std::string> rewritten(const std::vector<std::uint8_t>& bytes,
                                                               const FamilyChange& change, Fit fit) {
  if (bytes.size() < kCheckEntriesAt || (bytes[1] != 0x09 && bytes[1] != 0x0B))
    return std::string("its layout is not one the engine knows");
  const std::size_t footer = codec::getU32(&bytes[kFooterOffsetAt]);
  if (footer < kCheckEntriesAt || footer + 6 > bytes.size()) return std::string("its footer is outside the file");
  const std::size_t oldCount = codec::getU16(&bytes[footer]);
  const std::size_t pathAt = footer + 6 + 4 * oldCount;
  if (pathAt + kTablePathSize > bytes.size()) return std::string("its footer is damaged");
  if (codec::getU32(&bytes[kReferenceSectionAt]) > footer)
    return std::string("it holds referential integrity after its field list");
  auto entries = entriesFor(bytes, footer, change, fit);
  if (auto* why = std::get_if<std::string>(&entries)) return *why;

  std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + kCheckEntriesAt);
  const auto& checks = std::get<std::vector<std::uint8_t>>(entries);
  out.insert(out.end(), checks.begin(), checks.end());
  const std::size_t newFooter = out.size();
  out.insert(out.end(), bytes.begin() + footer, bytes.begin() + footer + 6);
  const auto& fields = change.newHeader.fields;
  std::size_t namesSize = kTablePathSize;
  for (const FieldDescriptor& f : fields) namesSize += f.name.size() + 1;
  codec::putU32(&out[kFooterOffsetAt], static_cast<std::uint32_t>(newFooter));
  codec::putU16(&out[newFooter], static_cast<std::uint16_t>(fields.size()));
  codec::putU16(&out[newFooter + 4], static_cast<std::uint16_t>(namesSize));  // the path and names after the types
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(i + 1));
    out.push_back(0);
  }
  for (const FieldDescriptor& f : fields) {
    out.push_back(static_cast<std::uint8_t>(f.kind));
    out.push_back(static_cast<std::uint8_t>(f.sizeByte));
  }
  out.insert(out.end(), bytes.begin() + pathAt, bytes.begin() + pathAt + kTablePathSize);
  for (const FieldDescriptor& f : fields) {
    out.insert(out.end(), f.name.begin(), f.name.end());
    out.push_back(0);
  }
  out[0] = change.newHeader.familyStamp;
  // Like the table's own next field number, where the file keeps it so.
  if (out[kNextFieldIdAt] == oldCount + 1) out[kNextFieldIdAt] = static_cast<std::uint8_t>(fields.size() + 1);
  return out;
}

}  // namespace

std::vector<std::string> carryOverValidity(platform::Storage& storage, const FamilyChange& change,
                                           FamilyRewrite& rewrite) {
  std::vector<std::string> warnings;
  for (const std::string& name : change.family) {
    if (!hasExtension(name, ".val")) continue;
    std::string why;
    auto fit = fitOf(change);
    if (auto* unfit = std::get_if<std::string>(&fit)) {
      why = *unfit;
    } else {
      auto result = rewritten(readAll(storage, change.folder / name), change, std::get<Fit>(fit));
      if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&result)) {
        auto out = storage.openWrite(rewrite.stage(name), platform::OpenMode::CreateOrTruncate);
        out->writeAt(0, *bytes);
        continue;
      }
      why = std::get<std::string>(result);
    }
    rewrite.removeOnCommit(name);
    warnings.push_back("validity checks " + name + " dropped: " + why);
  }
  return warnings;
}

}  // namespace dorven::engine
