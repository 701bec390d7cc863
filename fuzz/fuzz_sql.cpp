// The local SQL: parsing a statement and, for a SELECT, running it over the
// small in-memory database of the SQL tests, every row and column read out.
// SqlError and QueryError are the expected answers to a bad statement.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "tables/sql/Query.h"
#include "tables/testing/SqlTestFixture.h"

namespace {

using namespace dorven::tables::sql;

// Any table name the statement gives opens something, so that unknown names
// still reach the evaluation.
class AnyNameProvider : public SourceProvider {
 public:
  std::unique_ptr<RowSource> open(const std::string& tableName) override {
    try {
      return database_.open(tableName);
    } catch (const std::out_of_range&) {
      return database_.open("APPRES");
    }
  }

 private:
  MemorySourceProvider database_ = testing::oldDatabase();
};

// A value of each kind in turn, so comparisons meet every pairing.
Value parameterValue(std::size_t i) {
  switch (i % 6) {
    case 0: return Value::text("Dr");
    case 1: return Value::integer(2);
    case 2: return Value::floating(95.5);
    case 3: return Value::date(testing::kStart);
    case 4: return Value::logical(true);
    default: return Value{};
  }
}

void run(const std::string& text) {
  Query query(text);
  if (!query.isSelect()) {
    query.alterTable();
    return;
  }
  for (std::size_t i = 0; i < query.parameterNames().size(); ++i)
    query.setParameter(query.parameterNames()[i], parameterValue(i));
  AnyNameProvider provider;
  auto result = query.open(provider);
  while (result->next())
    for (std::size_t column = 0; column < result->columns().size(); ++column) result->value(column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    run(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const SqlError&) {
  } catch (const QueryError&) {
  }
  return 0;
}
