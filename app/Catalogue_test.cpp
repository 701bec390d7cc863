/*
 * Reads back the wiring of a freshly built catalogue and the version 2 field layouts. Every test
 * builds its own objects, so none depends on another having run. The layouts are sampled by count
 * and by a few positions, so a field inserted or moved shows as a wrong name at a known index.
 */
#include "app/Catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/Procsfx.h"

namespace dorven::app {
namespace {

using tables::BatchMode;
using tables::Dataset;
using tables::FieldDef;
using tables::FieldType;

TEST(Catalogue, NothingIsOpenAtCreationAndEachComponentHasItsDatabase) {
  Catalogue c;
  EXPECT_EQ(c.Database1.databaseName(), "DORVENDB");
  EXPECT_EQ(c.Database2.databaseName(), "LEDVIADB");
  // Listed by hand, so a dataset that datasets() leaves out, adds or returns twice fails the
  // comparison.
  const std::vector<Dataset*> components{&c.Table1,  &c.Query2,  &c.Table4, &c.Table5,  &c.Query1,
                                         &c.Table8,  &c.Table6,  &c.Table7, &c.Query3,  &c.Table9,
                                         &c.Query5,  &c.Table12, &c.Table10, &c.ResKeyNosQuery, &c.Table2,
                                         &c.Table3,  &c.Query4,  &c.Table13};
  // What closes them at the end of a run and with the window: each once.
  EXPECT_THAT(c.datasets(), ::testing::UnorderedElementsAreArray(components));
  for (const Dataset* d : components) EXPECT_FALSE(d->active());
  // Compares addresses, not names: Table6 and Table7 name the same table apart from case, and only
  // the database tells them apart.
  EXPECT_EQ(&c.Table6.database(), &c.Database1);
  EXPECT_EQ(&c.Table7.database(), &c.Database2);
  EXPECT_EQ(&c.ResKeyNosQuery.database(), &c.Database2);
  EXPECT_EQ(c.BatchMove1.mode(), BatchMode::AppendUpdate);
  EXPECT_EQ(c.Query5.sql(), (std::vector<std::string>{"select * from appacc", "where appacc.\"date\" >= :mystartdate"}));
}

TEST(Catalogue, TheVersionTwoLayoutsCarryTheirKindsAndSizes) {
  std::vector<FieldDef> residents = residentsFieldDefs();
  // ASSERT ends the test here, since front(), back() and index 2 need a filled vector.
  ASSERT_EQ(residents.size(), 30u);
  EXPECT_EQ(residents.front().name, "KeyNo");
  EXPECT_EQ(residents.front().type, FieldType::AutoInc);
  EXPECT_EQ(residents[2].name, "Title");
  EXPECT_EQ(residents[2].size, 4);
  EXPECT_EQ(residents.back().name, "CTaxExempt");
  EXPECT_EQ(residents.back().size, 1);
  EXPECT_EQ(roomsFieldDefs().size(), 20u);
  EXPECT_EQ(ledgerFieldDefs()[1].name, "Reskeyno");
  EXPECT_EQ(ledgerFieldDefs()[1].type, FieldType::Integer);
}

TEST(Catalogue, TheSessionReportsTheFolderOfTheVersionTwoDatabase) {
  Catalogue c;
  // Set after the session was built: the session must read the path when asked.
  c.Database1.params() = {"path=C:\\DORVENHA"};
  EXPECT_EQ(c.Session.netFileDir(), "C:\\DORVENHA");
  EXPECT_EQ(NetFileFolder(c.Session), "C:\\DORVENHA\\");
}

}  // namespace
}  // namespace dorven::app
