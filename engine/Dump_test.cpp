/*
 * Checks dumpTable from two sides: whole dumps of sample tables are compared with stored text
 * files, and a small table built in memory shows how out-of-range timestamps print. The second
 * test creates the table, appends through TableWriter and closes it before a TableReader opens the
 * same storage.
 */
#include "engine/Dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/Codec.h"
#include "engine/TableCreation.h"
#include "engine/TableWriter.h"
#include "platform/testing/MemoryStorage.h"
#include "testing/Samples.h"

namespace dorven::engine {
namespace {

std::string readText(const std::filesystem::path& path) {
  // Binary mode keeps line endings as stored, since the comparison is byte for byte.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DumpTest, EverySampleTableDumpsExactlyAsTheReference) {
  DORVEN_REQUIRE_SAMPLES();
  const auto dir = testsupport::samplesDir();
  for (const char* name : {"TypSammlung.DB", "biolife.db", "country.db", "empty.db", "of_cp866.db"}) {
    SCOPED_TRACE(name);
    TableReader table(platform::hostStorage(), dir / name);
    std::ostringstream out;
    DumpSummary summary = dumpTable(table, out);
    const std::string expected = readText(dir / "expected" / (std::filesystem::path(name).stem().string() + ".txt"));
    // readText gives an empty string for a file it cannot open, so a missing reference stops here.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(summary.unreadableValues, 0u);
    EXPECT_EQ(summary.records, table.header().numRecords);
  }
}

// A stored timestamp far outside the calendar once overflowed while being split
// into day and time of day; it is an unreadable value, and its neighbours print.
TEST(DumpTest, TimestampBeyondTheCalendarIsAnUnreadableValue) {
  platform::testing::MemoryStorage storage;
  const std::filesystem::path db = "/data/T.DB";
  TableDefinition definition;
  definition.fields = {{"When", FieldKind::Timestamp, 8}};
  createTable(storage, db, definition);
  TableWriter writer(storage, db);
  // The first two values lie beyond the 64-bit integer range on either side. The third is day
  // 730486 at midnight, which prints as 01/01/2001.
  for (double stored : {1e300, -9.3e18, 730'486.0 * codec::kMillisecondsPerDay}) writer.append({stored});
  writer.close();

  TableReader table(storage, db);
  std::ostringstream out;
  DumpSummary summary = dumpTable(table, out);
  EXPECT_EQ(summary.unreadableValues, 2u);
  const std::string dump = out.str();
  EXPECT_NE(dump.find("!ERR(/data/T.DB: corrupt file: field \"When\": timestamp 1e+300 out of range)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("!ERR(/data/T.DB: corrupt file: field \"When\": timestamp -9.3e+18 out of range)"), std::string::npos) << dump;
  // The line breaks on both sides show that the good value fills its record's whole line.
  EXPECT_NE(dump.find("\n01/01/2001 00:00:00.000\n"), std::string::npos) << dump;
}

}  // namespace
}  // namespace dorven::engine
