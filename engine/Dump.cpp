/*
 * Writes a table as plain text: header, field list, one comma-separated line per record, and a
 * closing line of counts. dumpTable sends the header through writeHeader, then walks a
 * RecordCursor and has appendValue turn each value into text by its field's kind, with the append
 * helpers adding to the caller's string. An EngineError raised for a value goes into the record's
 * line and is counted, so the remaining values still print.
 */
#include "engine/Dump.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Codec.h"
#include "engine/Errors.h"

namespace dorven::engine {

namespace {

constexpr std::size_t kBlobPreviewBytes = 16;
// This is 2^31 days in milliseconds. Below it in magnitude, a timestamp fits in 64 bits once
// rounded, and its day number stays within the signed 32-bit range.
constexpr double kLargestTimestamp = 2147483648.0 * codec::kMillisecondsPerDay;

const char* fileTypeText(int type) {
  switch (type) {
    case 0: return "keyed table (.db with primary key)";
    case 1: return "primary index (.px)";
    case 2: return "unkeyed table (.db)";
    case 3: return "secondary index, non-incremental (.Xnn)";
    case 4: return "secondary index (.Ynn)";
    case 5: return "secondary index, incremental (.Xnn)";
    case 6: return "composite secondary index, non-incremental (.XGn)";
    case 7: return "composite secondary index (.YGn)";
    case 8: return "composite secondary index, incremental (.XGn)";
    default: return "unknown";
  }
}

// The order of the checks matters: 3 and 4 have their own levels, and any other byte up to 9 gives
// 40. So 5 gives 40, 11 gives 50 and 12 gives 70.
int formatLevel(int versionByte) {
  if (versionByte == 3) return 30;
  if (versionByte == 4) return 35;
  if (versionByte <= 9) return 40;
  if (versionByte <= 11) return 50;
  return 70;
}

// The result is cut at 63 characters, so this suits numbers and short fixed words. Text of open
// length, such as file and field names, is appended by the callers directly.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return buffer;
}

// A quote inside the text is doubled, while the other special characters take a backslash: a"b
// becomes "a""b".
void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    // Where char is signed, a byte such as 0xE4 is negative and would wrongly count as a control
    // character below 0x20.
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\"\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += format("\\x%02X", c);
        else
          out += ch;
    }
  }
  out += '"';
}

void appendHex(std::string& out, std::string_view bytes) {
  for (char c : bytes) out += format("%02x", static_cast<unsigned char>(c));
}

// Rounds down, where C++ division rounds towards zero. For a = -1 and b = 86400000 the quotient 0
// is lowered to -1, which leaves a time of day of 86399999 ms, or 23:59:59.999.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Years before 1 count back without a year 0, as the reference dumps show them.
void appendDate(std::string& out, std::int64_t dayNumber) {
  codec::CivilDate d = codec::civilFromDayNumber(dayNumber);
  int year = d.year <= 0 ? d.year - 1 : d.year;
  out += format("%02d/%02d/%04d", d.day, d.month, year);
}

void appendTime(std::string& out, std::int64_t ms) {
  out += format("%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%03" PRId64, ms / 3'600'000, ms / 60'000 % 60,
                ms / 1000 % 60, ms % 1000);
}

void appendValue(std::string& out, const FieldDescriptor& field, const Value& v, const std::filesystem::path& file) {
  // A null adds nothing, so it shows as an empty place between commas, while an empty text shows
  // as two quotes.
  if (isNull(v)) return;
  switch (field.kind) {
    case FieldKind::Alpha: case FieldKind::Memo:
      appendQuoted(out, std::get<std::string>(v));
      break;
    case FieldKind::Short: case FieldKind::Long: case FieldKind::AutoIncrement:
      out += std::to_string(std::get<std::int64_t>(v));
      break;
    case FieldKind::Number: case FieldKind::Money:
      // Seventeen significant digits are enough to read the same double back; 0.1 prints as
      // 0.10000000000000001.
      out += format("%.17g", std::get<double>(v));
      break;
    case FieldKind::Date:
      appendDate(out, std::get<std::int64_t>(v));
      break;
    case FieldKind::Time:
      appendTime(out, std::get<std::int64_t>(v));
      break;
    case FieldKind::Timestamp: {
      // Beyond the days a date field holds, the day and time of day overflow the integers below.
      const double stored = std::get<double>(v);
      // The negated less-than also refuses NaN, for which every ordered comparison is false. It
      // must come before llround, whose result is unspecified for a value out of range.
      if (!(std::fabs(stored) < kLargestTimestamp))
        throw CorruptFileError(file, "field \"" + field.name + "\": timestamp " + format("%g", stored) + " out of range");
      auto ms = static_cast<std::int64_t>(std::llround(stored));
      std::int64_t day = floorDiv(ms, codec::kMillisecondsPerDay);
      appendDate(out, day);
      out += ' ';
      appendTime(out, ms - day * codec::kMillisecondsPerDay);
      break;
    }
    case FieldKind::Logical:
      out += std::get<bool>(v) ? "true" : "false";
      break;
    case FieldKind::Bcd:
      out += std::get<std::string>(v);
      break;
    case FieldKind::Bytes:
      out += "bytes:";
      appendHex(out, std::get<std::string>(v));
      break;
    case FieldKind::BinaryBlob: case FieldKind::FormattedMemo: case FieldKind::Ole: case FieldKind::Graphic: {
      const std::string& bytes = std::get<std::string>(v);
      // The full length is printed but at most 16 bytes follow: a 20-byte blob gives blob:20: and
      // 32 hex digits.
      out += "blob:" + std::to_string(bytes.size()) + ":";
      appendHex(out, std::string_view(bytes).substr(0, kBlobPreviewBytes));
      break;
    }
  }
}

void writeHeader(const TableReader& table, std::ostream& out) {
  const TableHeader& h = table.header();
  std::string s = "# table dump 1\n[header]\n";
  s += "file: " + table.path().filename().string() + "\n";
  s += format("file_type: %d ", h.fileType) + fileTypeText(h.fileType) + "\n";
  s += format("file_version: %d (raw version byte 0x%02x)\n", formatLevel(h.fileVersionId), h.fileVersionId);
  s += format("record_size: %d\n", h.recordSize);
  s += format("num_records: %u\n", h.numRecords);
  s += format("num_fields: %zu\n", h.fields.size());
  s += format("primary_key_fields: %d\n", h.primaryKeyFields);
  s += format("autoinc: %u\n", h.autoIncrement);
  s += format("code_page: %d\n", h.codePage);
  s += format("header_size: %d\n", h.headerSize);
  s += format("max_table_size: %d (block size %d)\n", h.blockSizeKiB, h.blockSize());
  s += format("file_blocks: %d\n", h.fileBlocks);
  s += format("first_block: %d\n", h.firstBlock);
  s += format("last_block: %d\n", h.lastBlock);
  s += format("sort_order: 0x%02x\n", h.sortOrder);
  s += format("write_protected: %d\n", h.writeProtected);
  s += format("encryption: 0x%08x\n", h.encryption);
  s += "table_name: ";
  appendQuoted(s, h.tableName);
  s += "\n";
  if (table.blobPath()) s += "blob_file: " + table.blobPath()->filename().string() + "\n";
  s += "[fields]\n";
  for (std::size_t i = 0; i < h.fields.size(); ++i) {
    const FieldDescriptor& f = h.fields[i];
    s += std::to_string(i + 1) + ": ";
    appendQuoted(s, f.name);
    s += format(" %c 0x%02x %d", fieldLetter(f.kind), static_cast<int>(f.kind), f.size);
    if (f.kind == FieldKind::Bcd) s += format(" dec=%d", f.sizeByte);
    s += "\n";
  }
  s += "[records]\n";
  out << s;
}

}  // namespace

DumpSummary dumpTable(const TableReader& table, std::ostream& out) {
  writeHeader(table, out);
  DumpSummary summary;
  const auto& fields = table.header().fields;
  std::string line;
  // next() runs outside the try block, so an error in reaching a record goes to the caller and the
  // [end] line is not written.
  for (RecordCursor cursor = table.records(); cursor.next();) {
    line.clear();
    bool unreadable = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line += ',';
      try {
        appendValue(line, fields[i], table.value(cursor.record(), static_cast<int>(i)), table.path());
      } catch (const EngineError& e) {
        line += "!ERR(" + std::string(e.what()) + ")";
        ++summary.unreadableValues;
        unreadable = true;
      }
    }
    line += '\n';
    out << line;
    ++summary.records;
    // A record counts once however many values failed: two bad fields add 2 to unreadableValues
    // and 1 here.
    if (unreadable) ++summary.unreadableRecords;
  }
  out << "[end] records=" << summary.records << " unreadable_records=" << summary.unreadableRecords
      << " unreadable_values=" << summary.unreadableValues << "\n";
  return summary;
}

}  // namespace dorven::engine
