#include "engine/ValidityFile.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "engine/Codec.h"
#include "engine/FamilyCopy.h"

namespace dorven::engine {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFooterOffsetAt = 0x09;
constexpr std::size_t kReferenceSectionAt = 0x0D;
constexpr std::size_t kTablePathSize = 79;

std::vector<std::uint8_t> readAll(platform::Storage& storage, const fs::path& path) {
  auto file = storage.openRead(path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->size()));
  bytes.resize(file->readAt(0, bytes));
  return bytes;
}

// The field of the old table that changed or went away, if any; checks are
// kept by field position, so every old field must keep its place and storage.
std::optional<std::string> unfitField(const FamilyChange& change) {
  const auto& oldFields = change.oldHeader.fields;
  for (std::size_t i = 0; i < oldFields.size(); ++i) {
    if (i >= change.sources.size() || change.sources[i] != static_cast<int>(i))
      return "field \"" + oldFields[i].name + "\" was dropped or moved";
    const FieldDescriptor& now = change.newHeader.fields[i];
    if (now.kind != oldFields[i].kind || now.sizeByte != oldFields[i].sizeByte)
      return "field \"" + oldFields[i].name + "\" changed its type or size";
  }
  return std::nullopt;
}

// The .VAL with the new family stamp and the new field list in its footer,
// or the reason it cannot be rewritten.
std::variant<std::vector<std::uint8_t>, std::string> rewritten(std::vector<std::uint8_t> bytes,
                                                               const FamilyChange& change) {
  if (bytes.size() < kReferenceSectionAt + 4 || (bytes[1] != 0x09 && bytes[1] != 0x0B))
    return std::string("its layout is not one the engine knows");
  const std::size_t footer = codec::getU32(&bytes[kFooterOffsetAt]);
  if (footer + 6 > bytes.size()) return std::string("its footer is outside the file");
  const std::size_t oldCount = codec::getU16(&bytes[footer]);
  const std::size_t pathAt = footer + 6 + 4 * oldCount;
  if (pathAt + kTablePathSize > bytes.size()) return std::string("its footer is damaged");
  if (codec::getU32(&bytes[kReferenceSectionAt]) > footer)
    return std::string("it holds referential integrity after its field list");
  std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + footer + 6);
  const auto& fields = change.newHeader.fields;
  codec::putU16(&out[footer], static_cast<std::uint16_t>(fields.size()));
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
  return out;
}

}  // namespace

std::vector<std::string> carryOverValidity(platform::Storage& storage, const FamilyChange& change,
                                           FamilyRewrite& rewrite) {
  std::vector<std::string> warnings;
  for (const std::string& name : change.family) {
    if (!hasExtension(name, ".val")) continue;
    std::string why;
    if (auto unfit = unfitField(change)) {
      why = *unfit;
    } else {
      auto result = rewritten(readAll(storage, change.folder / name), change);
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
