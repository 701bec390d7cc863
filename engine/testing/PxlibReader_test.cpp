#include "engine/testing/PxlibReader.h"

#include "testing/Samples.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace dorven::engine::testing {
namespace {

// The reference dump's record lines for a sample table.
std::vector<std::string> expectedRecordLines(const std::string& dumpName) {
  std::ifstream in(testsupport::samplesDir() / "expected" / dumpName);
  std::vector<std::string> lines;
  bool inRecords = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "[records]") inRecords = true;
    else if (line.starts_with("[end]")) inRecords = false;
    else if (inRecords) lines.push_back(line);
  }
  return lines;
}

// Text as the dumps quote it: doubled quote, backslash escapes for control bytes.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"') out += "\"\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

// A dump line split at the commas outside quotes.
std::vector<std::string> splitDumpLine(const std::string& line) {
  std::vector<std::string> values(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) values.emplace_back();
    else values.back() += c;
  }
  return values;
}

// What the dump shows for a value, cut to what the reader gives for a blob:
// its size from the descriptor, which for a graphic counts the 8 bytes
// before the picture that the dump leaves out; for a memo, written whole in
// the dump, only that it is there.
std::string comparable(const PxlibField& field, const std::string& dumped) {
  if (dumped.empty() || std::string_view("MBFOG").find(field.letter) == std::string_view::npos) return dumped;
  if (field.letter == 'M') return "memo";
  long size = std::stol(dumped.substr(5, dumped.rfind(':') - 5));
  return "blob:" + std::to_string(field.letter == 'G' ? size + 8 : size);
}

std::string dumpValue(const PxlibField& field, const std::optional<std::string>& value) {
  if (!value) return "";
  if (field.letter == 'M') return "memo";
  return field.letter == 'A' ? quoted(*value) : *value;
}

struct Sample {
  const char* table;
  const char* dump;
  int records;
};

// Every value of every sample read through the library matches the
// reference dump made by a separate program on pxlib, blobs by size only.
TEST(PxlibReader, ReadsEverySampleAsItsReferenceDump) {
  DORVEN_REQUIRE_SAMPLES();
  const Sample samples[] = {{"country.db", "country.txt", 18},       {"of_cp866.db", "of_cp866.txt", 2197},
                            {"TypSammlung.DB", "TypSammlung.txt", 5}, {"biolife.db", "biolife.txt", 28},
                            {"empty.db", "empty.txt", 0}};
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.table);
    PxlibTable table = readWithPxlib(testsupport::samplesDir() / sample.table);
    ASSERT_EQ(table.records.size(), static_cast<std::size_t>(sample.records));
    std::vector<std::string> expected = expectedRecordLines(sample.dump);
    ASSERT_EQ(expected.size(), table.records.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
      std::vector<std::string> dumped = splitDumpLine(expected[r]);
      ASSERT_EQ(dumped.size(), table.fields.size());
      for (std::size_t f = 0; f < dumped.size(); ++f)
        EXPECT_EQ(dumpValue(table.fields[f], table.records[r][f]), comparable(table.fields[f], dumped[f]))
            << "record " << r + 1 << ", field " << table.fields[f].name;
    }
  }
}

TEST(PxlibReader, ReportsHeaderFactsAndFields) {
  DORVEN_REQUIRE_SAMPLES();
  PxlibTable country = readWithPxlib(testsupport::samplesDir() / "country.db");
  EXPECT_EQ(country.fileType, 0);
  EXPECT_EQ(country.fileVersion, 40);
  EXPECT_EQ(country.primaryKeyFields, 1);
  EXPECT_EQ(country.codePage, 850);
  EXPECT_EQ(country.maxTableSize, 2);
  EXPECT_EQ(country.firstBlock, 1u);
  ASSERT_FALSE(country.fields.empty());
  EXPECT_EQ(country.fields[0].letter, 'A');
  EXPECT_EQ(country.records.front().front(), "Argentina");

  PxlibTable types = readWithPxlib(testsupport::samplesDir() / "TypSammlung.DB");
  EXPECT_EQ(types.fileVersion, 70);
  EXPECT_EQ(types.autoInc, 5);
  std::string letters;
  for (const PxlibField& field : types.fields) letters += field.letter;
  EXPECT_EQ(letters, "AN$SI#DT@ML+BY");
}

TEST(PxlibReader, NamesTheFileItCannotRead) {
  try {
    readWithPxlib("/nonexistent/NOPE.DB");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("NOPE.DB"), std::string::npos);
  }
}

}  // namespace
}  // namespace dorven::engine::testing
