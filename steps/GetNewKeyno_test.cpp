// The old-to-new resident key lookup over a real version 4 residents table.

#include <gtest/gtest.h>

#include "steps/testing/StepFixture.h"

namespace dorven::steps {
namespace {

using testing::StepFixture;

class GetNewKeynoTest : public StepFixture {};

TEST_F(GetNewKeynoTest, FirstRowOfTheOldKeyWinsAndAnUnknownKeyGivesZero) {
  writeOldTable("APPRES", {});
  app::TMain& main = preparedWindow();
  main.Table7.setTableName("Appres.db");
  main.Table7.open();
  const int oldKeyField = 24;
  for (const std::int64_t oldKey : {40, 7, 40}) {
    std::vector<std::optional<tables::Variant>> values(oldKeyField + 1);
    values[oldKeyField] = tables::Variant::integer(oldKey);
    main.Table7.appendRecord(values);
  }
  main.Table7.close();

  EXPECT_EQ(main.GetNewKeyno(40), 1);
  EXPECT_EQ(main.GetNewKeyno(7), 2);
  EXPECT_EQ(main.GetNewKeyno(8), 0);
}

}  // namespace
}  // namespace dorven::steps
