/*
 * Builds a .VAL in memory from a list of checks and parses one back into the same structures, so a
 * test can compare the two. The builder writes the header, then the entries, then the footer, and
 * last fills in the footer's offset. The reader begins at the footer, because the width of a
 * stored value follows from its field's kind and size. The flags of an entry say which values
 * follow it, so both sides must keep one order: lookup, minimum, maximum, default, picture.
 */
#pragma once
// For the tests of validity checks through a rewrite: a level-4 or level-5
// .VAL for a table with chosen checks, laid out as engine-made files are
// (entries of 0x1C bytes with their values after them, the footer with the
// field list), and a reading of it back that does not use the engine's.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/Codec.h"
#include "engine/Header.h"
#include "engine/Value.h"

namespace dorven::engine::validitytest {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kEntriesAt = 0x35;
constexpr std::size_t kEntrySize = 0x1C;
// A lookup name fills a fixed, zero-padded slot and is read back up to its first zero, so it can
// have at most 79 characters.
constexpr std::size_t kLookupSize = 0x50;
constexpr std::uint32_t kMarker = 0x6BE4BECC;  // a run-time pointer: any non-zero value

// The checks of one field. Values are stored in the field's kind (Short, Long,
// Number, Money, Alpha).
struct FieldChecks {
  int field = 0;  // 0-based
  bool required = false;
  std::optional<Value> minimum{}, maximum{}, defaultValue{};
  std::string picture{};
  std::string lookupTable{};  // a table lookup when not empty
  bool operator==(const FieldChecks&) const = default;
};

// GoogleTest finds this function by its name and uses it to print a failed comparison; only the
// checks that are set are shown.
inline void PrintTo(const FieldChecks& c, std::ostream* os) {
  auto show = [os](const char* what, const std::optional<Value>& v) {
    if (!v) return;
    *os << ' ' << what << '=';
    std::visit([os](const auto& x) {
      if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::monostate>) *os << "null";
      else *os << x;
    }, *v);
  };
  *os << "{field " << c.field << (c.required ? " required" : "");
  show("min", c.minimum);
  show("max", c.maximum);
  show("default", c.defaultValue);
  if (!c.picture.empty()) *os << " picture=" << c.picture;
  if (!c.lookupTable.empty()) *os << " lookup=" << c.lookupTable;
  *os << '}';
}

// Needs f.size writable bytes at `p`. A kind without its own case is taken as alpha, so its value
// must be a string.
inline void encodeValue(const FieldDescriptor& f, const Value& v, std::uint8_t* p) {
  switch (f.kind) {
    case FieldKind::Short: codec::encodeShort(p, static_cast<std::int16_t>(std::get<std::int64_t>(v))); break;
    case FieldKind::Long: codec::encodeLong(p, static_cast<std::int32_t>(std::get<std::int64_t>(v))); break;
    case FieldKind::Number: case FieldKind::Money: codec::encodeDouble(p, std::get<double>(v)); break;
    default: codec::encodeAlpha(p, f.size, std::get<std::string>(v)); break;
  }
}

// Shorts and longs are widened to int64 because encodeValue takes them from that alternative, and
// comparing two Values compares the alternative as well.
inline Value decodeValue(const FieldDescriptor& f, const std::uint8_t* p) {
  auto orNull = [](auto v) { return v ? Value{*v} : Value{}; };
  switch (f.kind) {
    case FieldKind::Short: { auto v = codec::decodeShort(p); return v ? Value{std::int64_t{*v}} : Value{}; }
    case FieldKind::Long: { auto v = codec::decodeLong(p); return v ? Value{std::int64_t{*v}} : Value{}; }
    case FieldKind::Number: case FieldKind::Money: return orNull(codec::decodeDouble(p));
    default: return orNull(codec::decodeAlpha(p, f.size));
  }
}

inline void putMarker(Bytes& b, std::size_t at, bool set) { codec::putU32(&b[at], set ? kMarker : 0); }

// The .VAL of the table `h` holding `checks`, format version `version` (0x09
// level 4, 0x0B level 5).
inline Bytes validityFile(const TableHeader& h, const std::vector<FieldChecks>& checks, std::uint8_t version = 0x0B) {
  Bytes b(kEntriesAt, 0);
  b[0] = h.familyStamp;
  b[1] = version;
  b[2] = static_cast<std::uint8_t>(checks.size());
  b[7] = static_cast<std::uint8_t>(h.fields.size() + 1);
  for (const FieldChecks& c : checks) {
    const FieldDescriptor& f = h.fields[static_cast<std::size_t>(c.field)];
    // Kept as an index, not a pointer, because the vector may move when it grows.
    const std::size_t at = b.size();
    b.resize(at + kEntrySize, 0);
    b[at] = static_cast<std::uint8_t>(c.field);
    // Counts the closing zero, so a picture of 3 characters gives 4, and 0 means none. The reader
    // steps over the picture by this number.
    b[at + 1] = static_cast<std::uint8_t>(c.picture.empty() ? 0 : c.picture.size() + 1);
    b[at + 2] = c.required ? 1 : 0;
    putMarker(b, at + 0x04, !c.lookupTable.empty());
    putMarker(b, at + 0x0C, c.minimum.has_value());
    putMarker(b, at + 0x10, c.maximum.has_value());
    putMarker(b, at + 0x14, c.defaultValue.has_value());
    putMarker(b, at + 0x18, !c.picture.empty());
    if (!c.lookupTable.empty()) {
      Bytes lookup(kLookupSize, 0);
      std::copy(c.lookupTable.begin(), c.lookupTable.end(), lookup.begin());
      b.insert(b.end(), lookup.begin(), lookup.end());
    }
    // An absent value takes no room. A short field with a minimum and a default adds 2 + 2 bytes,
    // so its entry and values take 0x1C + 4 = 32 bytes.
    for (const auto* v : {&c.minimum, &c.maximum, &c.defaultValue}) {
      if (!*v) continue;
      b.resize(b.size() + static_cast<std::size_t>(f.size), 0);
      encodeValue(f, **v, &*(b.end() - f.size));
    }
    if (!c.picture.empty()) {
      b.insert(b.end(), c.picture.begin(), c.picture.end());
      b.push_back(0);
    }
  }
  const std::size_t footer = b.size();
  codec::putU32(&b[0x09], static_cast<std::uint32_t>(footer));
  // Length of the path slot plus each name with its closing zero: for fields Id and Name, 79 + 3 +
  // 5 = 87.
  std::size_t names = 79;
  for (const FieldDescriptor& f : h.fields) names += f.name.size() + 1;
  b.insert(b.end(), {static_cast<std::uint8_t>(h.fields.size()), 0, 1, 0, static_cast<std::uint8_t>(names),
                     static_cast<std::uint8_t>(names >> 8)});
  for (std::size_t i = 0; i < h.fields.size(); ++i) b.insert(b.end(), {static_cast<std::uint8_t>(i + 1), 0});
  for (const FieldDescriptor& f : h.fields)
    b.insert(b.end(), {static_cast<std::uint8_t>(f.kind), static_cast<std::uint8_t>(f.sizeByte)});
  Bytes path(79, 0);
  const std::string table = "C:\\DATA\\" + h.tableName;
  std::copy(table.begin(), table.end(), path.begin());
  b.insert(b.end(), path.begin(), path.end());
  for (const FieldDescriptor& f : h.fields) {
    b.insert(b.end(), f.name.begin(), f.name.end());
    b.push_back(0);
  }
  return b;
}

// What a .VAL holds, read with the field list of its own footer.
struct ReadBack {
  std::uint8_t familyStamp = 0;
  std::uint8_t nextFieldId = 0;
  std::vector<FieldDescriptor> fields;  // kind, size byte and name; numbers checked to be 1..n
  std::vector<FieldChecks> checks;
};

inline ReadBack readValidity(const Bytes& b) {
  ReadBack r;
  r.familyStamp = b.at(0);
  r.nextFieldId = b.at(7);
  const std::size_t footer = codec::getU32(&b.at(0x09));
  const std::size_t count = codec::getU16(&b.at(footer));
  std::size_t at = footer + 6;
  for (std::size_t i = 0; i < count; ++i, at += 2)
    if (codec::getU16(&b.at(at)) != i + 1) throw std::runtime_error("field numbers are not 1..n");
  for (std::size_t i = 0; i < count; ++i, at += 2) {
    FieldDescriptor f{"", static_cast<FieldKind>(b.at(at)), b.at(at + 1)};
    f.size = storedSize(f.kind, f.sizeByte);
    r.fields.push_back(f);
  }
  const std::size_t namesAt = at + 79;
  // The stored length starts counting at the path, 79 bytes before the names, and must reach
  // exactly to the end of the file.
  if (codec::getU16(&b.at(footer + 4)) + namesAt - 79 != b.size()) throw std::runtime_error("names length is wrong");
  at = namesAt;
  for (FieldDescriptor& f : r.fields) {
    while (b.at(at) != 0) f.name.push_back(static_cast<char>(b.at(at++)));
    ++at;
  }
  // No entry stores its whole length, so the start of the next one is found by stepping over what
  // the flags announce. A flag misread here shifts every entry after it.
  std::size_t p = kEntriesAt;
  for (int n = 0; n < b.at(2); ++n) {
    FieldChecks c;
    c.field = b.at(p);
    const FieldDescriptor& f = r.fields.at(static_cast<std::size_t>(c.field));
    c.required = b.at(p + 2) != 0;
    const std::size_t pictureLength = b.at(p + 1);
    auto set = [&](std::size_t off) { return codec::getU32(&b.at(p + off)) != 0; };
    const bool lookup = set(0x04), min = set(0x0C), max = set(0x10), def = set(0x14), picture = set(0x18);
    std::size_t q = p + kEntrySize;
    if (lookup) {
      c.lookupTable = reinterpret_cast<const char*>(&b.at(q));
      q += kLookupSize;
    }
    for (auto [present, into] : {std::pair{min, &c.minimum}, {max, &c.maximum}, {def, &c.defaultValue}}) {
      if (!present) continue;
      *into = decodeValue(f, &b.at(q));
      q += static_cast<std::size_t>(f.size);
    }
    if (picture) {
      c.picture = reinterpret_cast<const char*>(&b.at(q));
      q += pictureLength;
    }
    r.checks.push_back(c);
    p = q;
  }
  // Catches a wrong entry count or value width, either of which would leave the walk short of the
  // footer or beyond it.
  if (p != footer) throw std::runtime_error("the entries do not end at the footer");
  return r;
}

}  // namespace dorven::engine::validitytest
