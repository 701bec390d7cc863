/*
 * Runs Table and Query against sample tables copied for each test, and checks what a caller sees:
 * opening by name, stepping through records, converting field values, reading blanks, exclusive
 * opening, calculated fields and master links. The tests share the fixture's database_ and the
 * copied tables. Expected names, counts and amounts come from the content of the samples, so a
 * changed sample needs changed numbers here.
 */
#include "tables/Table.h"

#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "tables/DatabaseError.h"
#include "tables/Query.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

class TableRead : public testing::TablesFixture {
 protected:
  // googletest calls this on a new fixture object before each test. The check for samples has to
  // precede the copying, which needs them.
  void SetUp() override {
    DORVEN_REQUIRE_SAMPLES();
    copySample("TypSammlung");
    copySample("country");
    copySample("empty");
  }
};

TEST_F(TableRead, NamesMatchWithoutCaseWithOrWithoutExtension) {
  // File name and bare name, in several letter cases, must all reach the same 18 records; the
  // field name below is in capitals for the same reason.
  for (const char* name : {"country.db", "COUNTRY.DB", "Country", "country"}) {
    Table table(database_, name);
    table.open();
    EXPECT_EQ(table.recordCount(), 18) << name;
    EXPECT_EQ(table.fieldByName("NAME").asString(), "Argentina") << name;
  }
}

TEST_F(TableRead, WalksRecordsInTableOrderAndKeepsTheLastAtTheEnd) {
  Table table(database_, "country");
  table.open();
  std::vector<std::string> names;
  // Collects 18 names. The loop tests eof before reading, so an empty table would add none.
  for (table.first(); !table.eof(); table.next()) names.push_back(table.fieldByName("name").asString());
  ASSERT_EQ(names.size(), 18u);
  EXPECT_EQ(names.front(), "Argentina");
  EXPECT_EQ(names.back(), "Venezuela");
  // After the loop eof is true, yet the fields still hold the last record, Venezuela, so its
  // capital can be read.
  EXPECT_EQ(table.fieldByName("Capital").asString(), "Caracas");
  // One more next at the end changes nothing: eof stays true and the area is still Venezuela's.
  table.next();
  EXPECT_TRUE(table.eof());
  EXPECT_DOUBLE_EQ(table.fieldByName("Area").asFloat(), 912047);
  table.first();
  EXPECT_EQ(table.fieldByName("Name").asString(), "Argentina");
}

TEST_F(TableRead, ReadsEveryKindTheClassicWay) {
  Table table(database_, "TypSammlung.DB");
  table.open();
  EXPECT_EQ(table.fieldByName("alpha").dataType(), FieldType::String);
  EXPECT_EQ(table.fieldByName("alpha").size(), 30);
  // \xe4 is the a-umlaut in code page 1252. The escape ends at the h, which is no hexadecimal
  // digit.
  EXPECT_EQ(table.fieldByName("W\xe4hrung").dataType(), FieldType::Currency);
  EXPECT_EQ(table.fieldByName("Z\xe4hler").dataType(), FieldType::AutoInc);
  EXPECT_EQ(table.fieldByName("Datum/Zeit").dataType(), FieldType::DateTime);
  EXPECT_EQ(table.fieldByName("Integer kurz").dataType(), FieldType::SmallInt);
  EXPECT_EQ(table.fieldByName("Logisch").dataType(), FieldType::Boolean);

  EXPECT_EQ(table.fieldByName("Alpha").asString(), "AAA Irgendein Text");
  EXPECT_EQ(table.fieldByName("Integer lang").asInteger(), 40);
  // The getters convert: a 16-bit 40 read as text gives "40".
  EXPECT_EQ(table.fieldByName("Integer kurz").asString(), "40");
  EXPECT_DOUBLE_EQ(table.fieldByName("BCD").asFloat(), 40.0);
  EXPECT_DOUBLE_EQ(table.fieldByName("Datum").asDateTime(), EncodeDate(1970, 1, 1));
  EXPECT_EQ(table.fieldByName("Datum").asString(), "01/01/1970");
  // A moment is a day number with the time as its fraction, so 11:00 adds 11/24 to the day of 1
  // January 1970.
  EXPECT_DOUBLE_EQ(table.fieldByName("Datum/Zeit").asDateTime(), EncodeDate(1970, 1, 1) + EncodeTime(11, 0, 0));
  EXPECT_EQ(table.fieldByName("Z\xe4hler").asInteger(), 1);
  while (!table.eof() && table.fieldByName("Alpha").asString() != "Zweite Zeile") table.next();
  // The loop above also stops at eof, so a missing "Zweite Zeile" cannot make it run on for ever.
  EXPECT_TRUE(table.fieldByName("Logisch").asBoolean());
  EXPECT_EQ(table.fieldByName("Logisch").asString(), "True");
  EXPECT_EQ(table.fieldByName("Integer kurz").asInteger(), -40);
}

TEST_F(TableRead, BlankFieldsReadAsZeroFalseAndEmptyAndOnlyIsNullTellsThemApart) {
  Table table(database_, "TypSammlung");
  table.open();
  while (table.fieldByName("Alpha").asString() != "Erste Zeile") table.next();
  Field& money = table.fieldByName("W\xe4hrung");
  EXPECT_TRUE(money.isNull());
  // A blank amount reads as 0.0, 0 or "" depending on the getter, and none of them throws.
  EXPECT_EQ(money.asFloat(), 0.0);
  EXPECT_EQ(money.asInteger(), 0);
  EXPECT_EQ(money.asString(), "");
  EXPECT_TRUE(table.fieldByName("Datum").isNull());
  EXPECT_EQ(table.fieldByName("Datum").asDateTime(), 0.0);
  // The contrast to the blanks around it: this field holds a stored False, so it is not null
  // although it reads as false.
  EXPECT_FALSE(table.fieldByName("Logisch").isNull());
  EXPECT_FALSE(table.fieldByName("Logisch").asBoolean());
  EXPECT_TRUE(table.fieldByName("Memo").isNull());
  EXPECT_EQ(table.fieldByName("Memo").asString(), "");

  while (table.fieldByName("Alpha").asString() != "Null-Werte") table.next();
  // Here a zero is stored. asFloat gives the same 0.0 as for the blank amount above, and only
  // isNull differs.
  EXPECT_FALSE(table.fieldByName("W\xe4hrung").isNull());
  EXPECT_EQ(table.fieldByName("W\xe4hrung").asFloat(), 0.0);
}

TEST_F(TableRead, WithNoCurrentRecordEveryReadIsBlank) {
  Table empty(database_, "empty");
  empty.open();
  EXPECT_TRUE(empty.eof());
  EXPECT_EQ(empty.recordCount(), 0);
  // The field objects exist once the table is open, even with no record behind them.
  for (const auto& field : empty.fields()) {
    EXPECT_TRUE(field->isNull()) << field->fieldName();
    EXPECT_EQ(field->asString(), "");
    EXPECT_EQ(field->asInteger(), 0);
  }
}

TEST_F(TableRead, UnknownFieldNamesItself) {
  Table table(database_, "country");
  table.open();
  // The two lookups differ on an unknown name: findField returns nullptr, fieldByName throws.
  EXPECT_EQ(table.findField("Nope"), nullptr);
  try {
    table.fieldByName("Nope");
    // Reached only if nothing was thrown; FAIL then ends the test.
    FAIL();
  } catch (const FieldDefinitionError& e) {
    EXPECT_STREQ(e.what(), "Field 'Nope' not found");
  }
}

TEST_F(TableRead, MissingTableAndMissingFolderAreNamed) {
  Table missing(database_, "APPRES.DB");
  try {
    missing.open();
    FAIL();
  } catch (const engine::NotFoundError& e) {
    EXPECT_NE(std::string(e.what()).find("APPRES.DB"), std::string::npos) << e.what();
  }
  // A failed open must not leave the table marked as active.
  EXPECT_FALSE(missing.active());

  Database nowhere("LEDVIADB");
  // Drive C is mapped to the scratch folder, which makes C:\NOWHERE a folder that does not exist
  // on the host.
  nowhere.setFileSystem(platform::hostStorage(),
                        std::make_shared<const platform::DriveMap>(
                            std::vector<platform::DriveMap::Drive>{{'C', scratch_.path()}}));
  nowhere.params().push_back("path=C:\\NOWHERE");
  // Connecting succeeds even so; the missing folder is reported only when a table is opened.
  nowhere.connect();
  Table table(nowhere, "country");
  try {
    table.open();
    FAIL();
  } catch (const FolderNotFoundError& e) {
    EXPECT_NE(std::string(e.what()).find("C:\\NOWHERE"), std::string::npos) << e.what();
  }
}

TEST_F(TableRead, ExclusiveOpenNeedsTheTableToItselfButAnOpenQueryDoesNotCount) {
  Table shared(database_, "country");
  // Spelled differently from the first on purpose: the clash must be found by table, not by the
  // text of the name.
  Table other(database_, "COUNTRY.DB");
  other.setExclusive(true);
  shared.open();
  EXPECT_THROW(other.open(), TableInUseError);
  shared.close();
  other.open();
  // The lock works both ways: an exclusive table also keeps out a later shared open.
  EXPECT_THROW(shared.open(), TableInUseError);
  other.close();

  Query query(database_);
  query.setSql({"select name from country"});
  query.open();
  // The query is still open here, and the exclusive open succeeds all the same. The query's row
  // stays readable afterwards.
  other.open();
  EXPECT_TRUE(other.active());
  EXPECT_EQ(query.fieldByName("name").asString(), "Argentina");
}

TEST_F(TableRead, CalculatedFieldsAreFilledForEachRecordRead) {
  Table table(database_, "country");
  table.setCalculatedFields({{"Density", FieldType::Float, 0}, {"Initial", FieldType::String, 1}});
  int calls = 0;
  table.setOnCalcFields([&](Dataset& d) {
    ++calls;
    d.fieldByName("Density").setValue(Variant::floating(d.fieldByName("Population").asFloat() /
                                                        d.fieldByName("Area").asFloat()));
    d.fieldByName("Initial").setValue(Variant::text(d.fieldByName("Name").asString().substr(0, 1)));
  });
  table.open();
  // Opening reads the first record and so runs the handler once; each next that reads a record
  // adds one call.
  EXPECT_EQ(calls, 1);
  // 32300003 / 2777815 is about 11.63, worked out from Argentina's population and area.
  EXPECT_NEAR(table.fieldByName("density").asFloat(), 32300003.0 / 2777815.0, 1e-9);
  table.next();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(table.fieldByName("Initial").asString(), "B");
  EXPECT_TRUE(table.fieldByName("Initial").calculated());
  // The same setValue that works inside the handler throws outside it.
  EXPECT_THROW(table.fieldByName("Initial").setValue(Variant::text("X")), DatabaseError);
}

TEST_F(TableRead, MasterLinkShowsOnlyTheRecordsOfTheMastersRow) {
  Query master(database_);
  master.setSql({"select name, continent from country where continent = \"North America\""});
  Table detail(database_, "country");
  // The master's field comes first, then the detail's field that has to equal it.
  detail.setMasterLink(master, "Name", "NAME");
  master.open();
  detail.open();
  EXPECT_EQ(detail.recordCount(), 1);
  EXPECT_EQ(detail.fieldByName("Capital").asString(), "Ottawa");
  // Moving the master alone is enough: the detail goes from Ottawa's record to Havana's without
  // being reopened.
  master.next();
  EXPECT_EQ(detail.fieldByName("Capital").asString(), "Havana");
  detail.next();
  EXPECT_TRUE(detail.eof());

  Query unmatched(database_);
  unmatched.setSql({"select alpha from TypSammlung"});
  Table none(database_, "country");
  // Alpha holds texts such as "AAA Irgendein Text", which match no country, so the linked table
  // opens with no records instead of failing.
  none.setMasterLink(unmatched, "Alpha", "Name");
  unmatched.open();
  none.open();
  EXPECT_TRUE(none.eof());
  EXPECT_EQ(none.recordCount(), 0);
  EXPECT_TRUE(none.fieldByName("Capital").isNull());
  master.close();
  EXPECT_TRUE(detail.eof());
}

}  // namespace
}  // namespace dorven::tables
