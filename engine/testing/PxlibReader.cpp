/*
 * Reads a whole table through pxlib and gives its header numbers, field list and records, with
 * each value as text or nothing for a null. readWithPxlib fills the field list before it reads a
 * record, because the fields' lengths tell where each value starts in the raw record. For each
 * value isNull looks at the raw bytes first, and only a value that is not null goes on to
 * valueText, which formats it by the field's letter.
 */
#include "engine/testing/PxlibReader.h"

extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace dorven::engine::testing {

namespace {

namespace fs = std::filesystem;

// pxlib counts days from its own epoch; day 1 of the format is 1 January of year 1.
constexpr long kSdnOfDayZero = 1721425;

// Lets the unique_ptr free the document also when an exception leaves readWithPxlib. Closing comes
// first, since PX_delete frees the document itself.
struct DocCloser {
  void operator()(pxdoc_t* doc) const {
    PX_close(doc);
    PX_delete(doc);
  }
};
using Doc = std::unique_ptr<pxdoc_t, DocCloser>;

// An unknown code becomes '?' without an error; valueText throws later, when such a field holds a
// value that is not null.
char letterOf(int typeCode) {
  switch (typeCode) {
    case pxfAlpha: return 'A';
    case pxfDate: return 'D';
    case pxfShort: return 'S';
    case pxfLong: return 'I';
    case pxfCurrency: return '$';
    case pxfNumber: return 'N';
    case pxfLogical: return 'L';
    case pxfMemoBLOb: return 'M';
    case pxfBLOb: return 'B';
    case pxfFmtMemoBLOb: return 'F';
    case pxfOLE: return 'O';
    case pxfGraphic: return 'G';
    case pxfTime: return 'T';
    case pxfTimestamp: return '@';
    case pxfAutoInc: return '+';
    case pxfBCD: return '#';
    case pxfBytes: return 'Y';
    default: return '?';
  }
}

// Text longer than 63 characters is cut. The compiler does not check the pattern here, so each
// caller must match it to its argument types.
std::string format(const char* pattern, auto... values) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

std::string hex(const char* data, std::size_t size) {
  std::string text;
  // Without the cast, a byte such as 0x80 would print as "ffffff80" where char is signed.
  for (std::size_t i = 0; i < size; ++i) text += format("%02x", static_cast<unsigned char>(data[i]));
  return text;
}

std::string dateText(long days) {
  int year = 0, month = 0, day = 0;
  // Day 1 becomes 1721426, which pxlib turns into 1 January of year 1, written "01/01/0001".
  PX_SdnToGregorian(days + kSdnOfDayZero, &year, &month, &day);
  return format("%02d/%02d/%04d", day, month, year);
}

std::string timeText(long milliseconds) {
  // 3723004 ms gives "01:02:03.004". The parts come out right only for a time that is not
  // negative.
  return format("%02ld:%02ld:%02ld.%03ld", milliseconds / 3600000, milliseconds / 60000 % 60,
                milliseconds / 1000 % 60, milliseconds % 1000);
}

// The format's null: every byte zero; for BCD, the decimal count alone.
bool isNull(const PxlibField& field, const char* data) {
  // A BCD's first byte is not zero even in a null, since it holds the decimal count. Its top bit
  // tells the two apart: when it is set, the field holds a value even if the other bytes are all
  // zero.
  const char* rest = field.letter == '#' ? data + 1 : data;
  bool restZero = std::all_of(rest, data + field.length, [](char c) { return c == 0; });
  return restZero && (field.letter == '#' ? (data[0] & 0x80) == 0 : true);
}

// The size from the blob descriptor, the little-endian u32 four bytes
// before the field's end; pxlib itself cannot open a blob file here.
std::string blobText(const PxlibField& field, const char* data) {
  // The size takes the four bytes from length - 6, and two more bytes follow it: in a field of 10
  // bytes it is bytes 4 to 7.
  const auto* size = reinterpret_cast<const unsigned char*>(data + field.length - 6);
  // The top byte is widened before the shift, because as an int a value of 0x80 or more would run
  // into the sign bit.
  return "blob:" + std::to_string(size[0] | size[1] << 8 | size[2] << 16 | static_cast<unsigned long>(size[3]) << 24);
}

std::string valueText(pxdoc_t* doc, const PxlibField& field, char* data) {
  switch (field.letter) {
    case 'A': {
      char* value = nullptr;
      PX_get_data_alpha(doc, data, field.length, &value);
      std::string text = value ? value : "";
      // pxlib allocated the string, so it goes back through the document's own free function,
      // after the copy is made.
      doc->free(doc, value);
      return text;
    }
    case 'S': {
      short value = 0;
      PX_get_data_short(doc, data, field.length, &value);
      return std::to_string(value);
    }
    // These four kinds share one stored form, a long, and differ only in how the number is written
    // out.
    case 'I':
    case '+':
    case 'D':
    case 'T': {
      long value = 0;
      PX_get_data_long(doc, data, field.length, &value);
      if (field.letter == 'D') return dateText(value);
      if (field.letter == 'T') return timeText(value);
      return std::to_string(value);
    }
    case 'N':
    case '$':
      return [&] {
        double value = 0;
        PX_get_data_double(doc, data, field.length, &value);
        // 17 significant digits tell any two doubles apart, so 0.1 reads "0.10000000000000001".
        return format("%.17g", value);
      }();
    case '@': {
      double value = 0;
      PX_get_data_double(doc, data, field.length, &value);
      // Days before year 1 are negative: the day is the floor, the time of day never negative.
      constexpr long long kDay = 86400000;
      auto milliseconds = static_cast<long long>(std::llround(value));
      // Integer division cuts towards zero, so a negative remainder needs one day less. For -1 ms
      // the quotient is 0, the day becomes -1 and the time of day 86399999 ms, or 23:59:59.999.
      long long days = milliseconds / kDay - (milliseconds % kDay < 0 ? 1 : 0);
      return dateText(static_cast<long>(days)) + " " + timeText(static_cast<long>(milliseconds - days * kDay));
    }
    case 'L': {
      char value = 0;
      PX_get_data_byte(doc, data, field.length, &value);
      return value ? "true" : "false";
    }
    case '#': {
      char* value = nullptr;
      PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), field.decimals, &value);
      std::string text = value ? value : "";
      doc->free(doc, value);
      return text;
    }
    case 'Y':
      return "bytes:" + hex(data, static_cast<std::size_t>(field.length));
    case 'M':
    case 'B':
    case 'F':
    case 'O':
    case 'G':
      return blobText(field, data);
    default:
      throw std::runtime_error("pxlib reports unknown field type of " + field.name);
  }
}

}  // namespace

PxlibTable readWithPxlib(const std::filesystem::path& table) {
  Doc doc(PX_new());
  // pxlib reports a failed open by a negative result; it is turned into an exception here, before
  // the header is touched.
  if (!doc || PX_open_file(doc.get(), table.c_str()) < 0) throw std::runtime_error("pxlib cannot open " + table.string());
  const pxhead_t& head = *doc->px_head;

  PxlibTable result{};
  result.fileType = head.px_filetype;
  result.fileVersion = head.px_fileversion;
  result.recordSize = head.px_recordsize;
  result.numRecords = head.px_numrecords;
  result.primaryKeyFields = head.px_primarykeyfields;
  result.autoInc = head.px_autoinc;
  result.codePage = head.px_doscodepage;
  result.headerSize = head.px_headersize;
  result.maxTableSize = head.px_maxtablesize;
  result.fileBlocks = head.px_fileblocks;
  result.firstBlock = head.px_firstblock;
  result.lastBlock = head.px_lastblock;
  result.sortOrder = static_cast<unsigned char>(head.px_sortorder);
  result.writeProtected = head.px_writeprotected != 0;
  result.encryption = head.px_encryption;
  result.tableName = head.px_tablename ? head.px_tablename : "";
  for (int i = 0; i < head.px_numfields; ++i) {
    const pxfield_t& f = head.px_fields[i];
    int code = static_cast<unsigned char>(f.px_ftype);
    result.fields.push_back({f.px_fname ? f.px_fname : "", letterOf(code), code, f.px_flen, f.px_fdc});
  }

  // One buffer of the record's size serves all the records, so each value is copied out as text
  // before the next read.
  std::vector<char> record(static_cast<std::size_t>(head.px_recordsize));
  for (int r = 0; r < head.px_numrecords; ++r) {
    // pxlib counts records from 0, while the message counts from 1.
    if (PX_get_record(doc.get(), r, record.data()) == nullptr)
      throw std::runtime_error("pxlib cannot read record " + std::to_string(r + 1) + " of " + table.string());
    PxlibRecord values;
    char* data = record.data();
    for (const PxlibField& field : result.fields) {
      values.push_back(isNull(field, data) ? std::nullopt : std::optional(valueText(doc.get(), field, data)));
      // The fields lie in the record without gaps: after lengths 4 and 20, the third starts at
      // byte 24. The step is needed for nulls too, as they take up their full length.
      data += field.length;
    }
    result.records.push_back(std::move(values));
  }
  return result;
}

}  // namespace dorven::engine::testing
