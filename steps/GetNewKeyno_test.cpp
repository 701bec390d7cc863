// The old-to-new resident key lookup over a real version 4 residents table.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/testing/StepFixture.h"

namespace dorven::steps {
namespace {

using app::testing::StepFixture;

class GetNewKeynoTest : public StepFixture {
 protected:
  // Appends residents with the old keys given (nullopt: blank) to the
  // version 4 residents table, which numbers them.
  static void appendResidents(app::TMain& main, const std::vector<std::optional<std::int64_t>>& oldKeys) {
    const int oldKeyField = 24;
    main.Table7.setTableName("Appres.db");
    main.Table7.open();
    for (const auto& oldKey : oldKeys) {
      std::vector<std::optional<tables::Variant>> values(oldKeyField + 1);
      if (oldKey) values[oldKeyField] = tables::Variant::integer(*oldKey);
      main.Table7.appendRecord(values);
    }
    main.Table7.close();
  }

  // Deletes every resident of the version 4 residents table whose old key is oldKey.
  static void deleteResidents(app::TMain& main, std::int64_t oldKey) {
    main.Table7.setTableName("Appres.db");
    main.Table7.open();
    main.Table7.first();
    while (!main.Table7.eof()) {
      if (main.Table7.fieldByName("OldKeyno").asInteger() == oldKey)
        main.Table7.deleteRecord();
      else
        main.Table7.next();
    }
    main.Table7.close();
  }

  // The lookup by its definition: the first row of the query's text, in its
  // order, whose old key matches; 0 when none does.
  static std::int32_t sequentialNewKeyno(app::TMain& main, std::int32_t oldKey) {
    tables::Query query(main.Database2);
    query.setSql(main.ResKeyNosQuery.sql());
    query.open();
    for (query.first(); !query.eof(); query.next())
      if (query.fieldByName("Oldkeyno").asInteger() == oldKey)
        return static_cast<std::int32_t>(query.fieldByName("Keyno").asInteger());
    return 0;
  }
};

TEST_F(GetNewKeynoTest, FirstRowOfTheOldKeyWinsAndAnUnknownKeyGivesZero) {
  writeOldTable("APPRES", {});
  app::TMain& main = preparedWindow();
  appendResidents(main, {40, 7, 40});

  EXPECT_EQ(main.GetNewKeyno(40), 1);
  EXPECT_EQ(main.GetNewKeyno(7), 2);
  EXPECT_EQ(main.GetNewKeyno(8), 0);
}

TEST_F(GetNewKeynoTest, AnswersAsTheSequentialSearchForEveryKey) {
  writeOldTable("APPRES", {});
  app::TMain& main = preparedWindow();
  // Duplicates, a blank (which reads as 0), a negative key, gaps.
  appendResidents(main, {12, 7, 40, std::nullopt, 7, 0, -3, 12, 2147483647, 25});

  for (std::int32_t oldKey = -5; oldKey <= 45; ++oldKey) {
    SCOPED_TRACE(oldKey);
    EXPECT_EQ(main.GetNewKeyno(oldKey), sequentialNewKeyno(main, oldKey));
  }
  EXPECT_EQ(main.GetNewKeyno(2147483647), 9);
  EXPECT_EQ(main.GetNewKeyno(0), 4);
}

TEST_F(GetNewKeynoTest, RowsAreFixedWhileTheQueryStaysOpenAndReadAgainOnceReopened) {
  writeOldTable("APPRES", {});
  app::TMain& main = preparedWindow();
  appendResidents(main, {40, 7});
  ASSERT_EQ(main.GetNewKeyno(7), 2);

  deleteResidents(main, 7);
  appendResidents(main, {7});
  EXPECT_EQ(main.GetNewKeyno(7), 2) << "the open query keeps the rows it had";

  // Closed: the next lookup opens it on the table as it is now.
  main.ResKeyNosQuery.close();
  EXPECT_EQ(main.GetNewKeyno(7), 3);
  EXPECT_EQ(main.GetNewKeyno(40), 1);

  // Closed and reopened by someone else between two lookups.
  main.ResKeyNosQuery.close();
  appendResidents(main, {8});
  main.ResKeyNosQuery.open();
  EXPECT_EQ(main.GetNewKeyno(8), 4);

  // ... also when the reopened query has no rows at all.
  main.ResKeyNosQuery.close();
  deleteResidents(main, 40);
  deleteResidents(main, 7);
  deleteResidents(main, 8);
  main.ResKeyNosQuery.open();
  EXPECT_EQ(main.GetNewKeyno(40), 0);

  // Moved by someone else: the lookup is unchanged.
  main.ResKeyNosQuery.close();
  appendResidents(main, {40});
  main.ResKeyNosQuery.open();
  main.ResKeyNosQuery.first();
  EXPECT_EQ(main.GetNewKeyno(40), 5);
  main.ResKeyNosQuery.first();
  EXPECT_EQ(main.GetNewKeyno(40), 5);
}

TEST_F(GetNewKeynoTest, AMissingResidentsTableIsTheEnginesError) {
  writeOldTable("APPRES", {});
  app::TMain& main = preparedWindow();
  std::filesystem::remove(new_ / "APPRES.DB");

  EXPECT_ANY_THROW(main.GetNewKeyno(1));
}

}  // namespace
}  // namespace dorven::steps
