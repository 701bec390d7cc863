/*
 * Turns rows of engine values into a table by driving pxlib. The table is created first from a
 * field list made here, then its code page and name are set, and the blob file is attached before
 * the first record, because storing a blob value needs it. Every record is built in one reused
 * buffer with its fields back to back: putValue encodes a value, storedSize gives its width and
 * the step to the next field. The document handle closes the table when the function ends, by an
 * exception too.
 */
#include "engine/testing/PxlibWriter.h"

extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/Codec.h"
#include "engine/FieldKind.h"

namespace dorven::engine::testing {

namespace {

namespace fs = std::filesystem;

// PX_close comes first because it still works on the document that PX_delete frees. unique_ptr
// does not call this for a null pointer, so a failed PX_new reaches neither.
struct DocDeleter {
  void operator()(pxdoc_t* doc) const {
    PX_close(doc);
    PX_delete(doc);
  }
};
using Doc = std::unique_ptr<pxdoc_t, DocDeleter>;

constexpr char kLogicalFalse = static_cast<char>(0x80);

bool isBlobKind(FieldKind kind) {
  return kind == FieldKind::Memo || kind == FieldKind::BinaryBlob || kind == FieldKind::FormattedMemo;
}

// pxlib takes over the field list and frees it with the document.
pxfield_t* pxlibFields(pxdoc_t* doc, const std::vector<FieldDefinition>& fields) {
  // The list and its names come from the document's own allocator, so that pxlib can free them
  // with its matching function.
  auto* list = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * fields.size(), "field list"));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    list[i].px_fname = PX_strdup(doc, fields[i].name.c_str());
    list[i].px_ftype = static_cast<char>(fields[i].kind);
    list[i].px_flen = fields[i].sizeByte;
    list[i].px_fdc = 0;
  }
  return list;
}

// The widths must add up to pxlib's record size, or later fields land at wrong offsets. After an
// A20 (20 bytes) and a long (4), a money field starts at offset 24. An unsupported kind throws
// here even when its value is null, since the caller asks for the width anyway.
int storedSize(const FieldDefinition& field) {
  switch (field.kind) {
    case FieldKind::Alpha: case FieldKind::Memo: case FieldKind::BinaryBlob: case FieldKind::FormattedMemo:
      return field.sizeByte;
    case FieldKind::Short: return 2;
    case FieldKind::Logical: return 1;
    case FieldKind::Money: case FieldKind::Number: case FieldKind::Timestamp: return 8;
    case FieldKind::Date: case FieldKind::Time: case FieldKind::Long: case FieldKind::AutoIncrement: return 4;
    default: throw std::invalid_argument("pxlib writer: no field of type code " + std::to_string(static_cast<int>(field.kind)));
  }
}

void putValue(pxdoc_t* doc, const FieldDefinition& field, char* data, const Value& value) {
  if (isNull(value)) return;
  const int size = storedSize(field);
  switch (field.kind) {
    case FieldKind::Alpha: {
      std::string text = std::get<std::string>(value);
      PX_put_data_alpha(doc, data, size, text.data());
      return;
    }
    case FieldKind::Memo: case FieldKind::BinaryBlob: case FieldKind::FormattedMemo: {
      std::string bytes = std::get<std::string>(value);
      if (PX_put_data_blob(doc, data, size, bytes.data(), static_cast<int>(bytes.size())) < 0)
        throw std::runtime_error("pxlib cannot store a blob of field " + field.name);
      return;
    }
    case FieldKind::Short: PX_put_data_short(doc, data, size, static_cast<short>(std::get<std::int64_t>(value))); return;
    case FieldKind::Date: case FieldKind::Time: case FieldKind::Long: case FieldKind::AutoIncrement:
      PX_put_data_long(doc, data, size, static_cast<int>(std::get<std::int64_t>(value)));
      return;
    case FieldKind::Money: case FieldKind::Number: case FieldKind::Timestamp: {
      const double number = std::get<double>(value);
      // -0 compares equal to 0, so only the sign bit tells the two apart.
      if (number == 0 && std::signbit(number)) codec::encodeDouble(reinterpret_cast<std::uint8_t*>(data), number);
      else PX_put_data_double(doc, data, size, number);
      return;
    }
    case FieldKind::Logical:
      if (std::get<bool>(value)) PX_put_data_byte(doc, data, size, 1);
      else *data = kLogicalFalse;
      return;
    default: throw std::invalid_argument("pxlib writer: no field of type code " + std::to_string(static_cast<int>(field.kind)));
  }
}

}  // namespace

void writeWithPxlib(const fs::path& table, const std::vector<FieldDefinition>& fields,
                    const std::vector<std::vector<Value>>& records, std::uint16_t codePage) {
  fs::remove(table);
  Doc doc(PX_new());
  const auto refused = [&](const std::string& what) { return std::runtime_error("pxlib cannot " + what + ": " + table.string()); };
  if (!doc) throw refused("start");
  if (PX_create_file(doc.get(), pxlibFields(doc.get(), fields), static_cast<int>(fields.size()), table.c_str(),
                     pxfFileTypNonIndexDB) < 0)
    throw refused("create the table");
  PX_set_value(doc.get(), "codepage", codePage);
  PX_set_parameter(doc.get(), "tablename", table.filename().c_str());
  bool hasBlobs = false;
  for (const FieldDefinition& field : fields) hasBlobs = hasBlobs || isBlobKind(field.kind);
  if (hasBlobs) {
    fs::path blobs = table;
    blobs.replace_extension(".MB");
    fs::remove(blobs);
    if (PX_set_blob_file(doc.get(), blobs.c_str()) < 0) throw refused("create the blob file");
  }
  std::vector<char> record(static_cast<std::size_t>(doc->px_head->px_recordsize));
  for (const std::vector<Value>& values : records) {
    // putValue writes nothing for a null, so without this a null would keep the bytes of the
    // record before it.
    std::fill(record.begin(), record.end(), 0);
    char* data = record.data();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A row shorter than the field list leaves its last fields null, and values beyond the list
      // are ignored.
      if (i < values.size()) putValue(doc.get(), fields[i], data, values[i]);
      data += storedSize(fields[i]);
    }
    if (PX_put_record(doc.get(), record.data()) < 0) throw refused("write a record");
  }
}

}  // namespace dorven::engine::testing
