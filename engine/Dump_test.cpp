#include "engine/Dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "testsupport/Samples.h"

namespace dorven::engine {
namespace {

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DumpTest, EverySampleTableDumpsExactlyAsTheReference) {
  DORVEN_REQUIRE_SAMPLES();
  const auto dir = testsupport::samplesDir();
  for (const char* name : {"TypSammlung.DB", "biolife.db", "country.db", "empty.db", "of_cp866.db"}) {
    SCOPED_TRACE(name);
    Table table(platform::hostStorage(), dir / name);
    std::ostringstream out;
    DumpSummary summary = dumpTable(table, out);
    const std::string expected = readText(dir / "expected" / (std::filesystem::path(name).stem().string() + ".txt"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(summary.unreadableValues, 0u);
    EXPECT_EQ(summary.records, table.header().numRecords);
  }
}

}  // namespace
}  // namespace dorven::engine
