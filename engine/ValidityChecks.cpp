/*
 * Carries the check values of a .VAL over to fields whose storage has widened. widenCheckEntries
 * walks the entries in file order, copies those of unchanged fields whole and hands the values of
 * the others to storeWidened, which converts them without testing whether the conversion is exact.
 * A caller therefore has to pass each changed field through widensExactly first. Entries have no
 * fixed length, so one misread marker would shift all that follow; when the bytes do not add up, a
 * reason is returned and no entries.
 */
#include "engine/ValidityChecks.h"

#include <algorithm>
#include <optional>

#include "engine/Codec.h"
#include "platform/AsciiCase.h"

namespace dorven::engine {

namespace {

constexpr std::size_t kEntrySize = 0x1C;
constexpr std::size_t kLookupSize = 0x50;
constexpr std::size_t kPictureLengthAt = 0x01;
constexpr std::size_t kLookupAt = 0x04;
constexpr std::size_t kUnknownAt = 0x08;
constexpr std::size_t kMinimumAt = 0x0C;
constexpr std::size_t kPictureAt = 0x18;
constexpr int kValueMarkers = 3;  // minimum, maximum, default, in this order

bool isSet(const std::uint8_t* entry, std::size_t at) { return codec::getU32(entry + at) != 0; }

// Anything but a Short is read as a four-byte Long, so callers must pass only these two kinds. An
// empty result means a blank value.
std::optional<std::int64_t> integerAt(const std::uint8_t* p, FieldKind kind) {
  if (kind == FieldKind::Short) return codec::decodeShort(p);
  return codec::decodeLong(p);
}

// Stores the value at `from` (a value of `was`) as a value of `now` at `to`,
// which holds `now.size` zero bytes.
void storeWidened(const std::uint8_t* from, const FieldDescriptor& was, std::uint8_t* to, const FieldDescriptor& now) {
  if (was.kind == FieldKind::Alpha) {
    // Only the old width is copied; the zeros already at the target pad the rest.
    std::copy_n(from, was.size, to);
    return;
  }
  const std::optional<std::int64_t> value = integerAt(from, was.kind);
  // A blank is encoded as the new kind's own blank, not turned into 0.
  if (now.kind == FieldKind::Long)
    codec::encodeLong(to, value ? std::optional<std::int32_t>(static_cast<std::int32_t>(*value)) : std::nullopt);
  else
    codec::encodeDouble(to, value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt);
}

}  // namespace

bool widensExactly(const FieldDescriptor& from, const FieldDescriptor& to, const std::string& sortOrderName) {
  const bool toFloating = to.kind == FieldKind::Number || to.kind == FieldKind::Money;
  switch (from.kind) {
    case FieldKind::Short:
      return to.kind == FieldKind::Long || toFloating;
    case FieldKind::Long:
      return toFloating;  // a double holds every 32-bit integer exactly
    case FieldKind::Alpha:
      // Longer text may sort differently under other orders, so only the plain byte order
      // qualifies, and the size must really grow.
      return to.kind == FieldKind::Alpha && to.size > from.size && platform::lowerAscii(sortOrderName) == "ascii";
    default:
      return false;
  }
}

std::variant<std::vector<std::uint8_t>, std::string> widenCheckEntries(std::span<const std::uint8_t> entries,
                                                                      std::size_t count,
                                                                      const std::vector<FieldDescriptor>& oldFields,
                                                                      const std::vector<FieldDescriptor>& newFields) {
  const std::string unknownLayout = "its checks are not laid out as the engine knows";
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  for (std::size_t n = 0; n < count; ++n) {
    if (at + kEntrySize > entries.size()) return unknownLayout;
    const std::uint8_t* entry = &entries[at];
    const std::size_t field = entry[0];
    if (field >= oldFields.size() || field >= newFields.size()) return unknownLayout;
    const FieldDescriptor& was = oldFields[field];
    const FieldDescriptor& now = newFields[field];
    const bool lookup = isSet(entry, kLookupAt);
    // The length byte counts only when the picture's marker is set.
    const std::size_t pictureLength = isSet(entry, kPictureAt) ? entry[kPictureLengthAt] : 0;
    int values = 0;
    for (int v = 0; v < kValueMarkers; ++v) values += isSet(entry, kMinimumAt + 4 * static_cast<std::size_t>(v));
    // A Short with a minimum and a maximum takes 28 + 2 * 2 = 32 bytes; widened to a Long it is
    // written as 28 + 2 * 4 = 36.
    const std::size_t length = kEntrySize + (lookup ? kLookupSize : 0) + static_cast<std::size_t>(values * was.size) + pictureLength;
    if (at + length > entries.size()) return unknownLayout;
    if (was.kind == now.kind && was.sizeByte == now.sizeByte) {
      out.insert(out.end(), entry, entry + length);
      at += length;
      continue;
    }
    if (lookup) return "field \"" + was.name + "\" changed its type and has a table lookup";
    if (isSet(entry, kUnknownAt)) return unknownLayout;
    out.insert(out.end(), entry, entry + kEntrySize);
    const std::uint8_t* value = entry + kEntrySize;
    for (int v = 0; v < values; ++v, value += was.size) {
      out.resize(out.size() + static_cast<std::size_t>(now.size), 0);
      // The target address is taken after the resize, which may move the buffer.
      storeWidened(value, was, &*(out.end() - now.size), now);
    }
    out.insert(out.end(), value, value + pictureLength);
    at += length;
  }
  // Bytes left over mean that the count and the entries disagree.
  if (at != entries.size()) return unknownLayout;
  return out;
}

}  // namespace dorven::engine
