// The statements and components the conversion uses, run on small version 2
// and version 4 tables written by our engine.

#include <gtest/gtest.h>

#include "app/Catalogue.h"
#include "engine/TableCreation.h"
#include "tables/DatabaseError.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::app {
namespace {

using namespace tables;
using engine::FieldKind;

// Turns the catalogue's field list into a definition the engine can create a table from. A type
// the switch does not name becomes Alpha, and Alpha is the one kind that keeps its declared size;
// the others get theirs from sizeByteFor.
engine::TableDefinition definitionFromDefs(const std::vector<FieldDef>& defs) {
  engine::TableDefinition definition;
  for (const FieldDef& def : defs) {
    FieldKind kind = FieldKind::Alpha;
    switch (def.type) {
      case FieldType::AutoInc: kind = FieldKind::AutoIncrement; break;
      case FieldType::Integer: kind = FieldKind::Long; break;
      case FieldType::Date: kind = FieldKind::Date; break;
      case FieldType::Currency: kind = FieldKind::Money; break;
      case FieldType::Float: kind = FieldKind::Number; break;
      case FieldType::Boolean: kind = FieldKind::Logical; break;
      case FieldType::Memo: kind = FieldKind::Memo; break;
      default: break;
    }
    definition.fields.push_back({def.name, kind, kind == FieldKind::Alpha ? def.size : sizeByteFor(kind, 1)});
  }
  return definition;
}

// An empty optional leaves the field out of an appended record, which lets an auto-increment field
// take its next number.
const std::optional<Variant> kOmitted;
Variant text(const char* t) { return Variant::text(t); }
Variant day(int y, int m, int d) { return Variant::date(EncodeDate(y, m, d)); }
Variant money(double v) { return Variant::floating(v); }
Variant integer(std::int64_t v) { return Variant::integer(v); }
Variant logical(bool b) { return Variant::logical(b); }

// Holds a catalogue whose components read four residents and four ledger rows. The rows are chosen
// so that blanks, equal dates and a key without a resident decide the results, so changing one
// value can affect several tests.
class DesignQueries : public tables::testing::TablesFixture {
 protected:
  void SetUp() override {
    // Drive C: is the scratch folder, so Database1 reads the old tables from DATA and Database2
    // the new ones from NEW.
    auto drives = std::make_shared<const platform::DriveMap>(std::vector<platform::DriveMap::Drive>{{'C', scratch_.path()}});
    main_.Database1.setFileSystem(platform::hostStorage(), drives);
    main_.Database1.params() = {"path=C:\\DATA"};
    main_.Database2.setFileSystem(platform::hostStorage(), drives);
    main_.Database2.params() = {"path=C:\\NEW"};
    scratch_.folder("NEW");

    std::vector<FieldDef> residents = residentsFieldDefs();
    engine::createTable(platform::hostStorage(), dataFolder() / "APPRES.DB", definitionFromDefs(residents));
    // Looks a column up by name and throws if there is none, so a misspelt name stops the set-up
    // instead of quietly leaving a field blank.
    auto at = [&](const char* name) {
      for (std::size_t i = 0; i < residents.size(); ++i)
        if (residents[i].name == name) return i;
      throw std::out_of_range(name);
    };
    // Columns that are not named stay empty optionals, which is how a resident gets a blank
    // DateOut or Title.
    auto resident = [&](std::vector<std::pair<const char*, Variant>> values) {
      std::vector<std::optional<Variant>> row(residents.size());
      for (auto& [name, value] : values) row[at(name)] = value;
      return row;
    };
    Table appres(main_.Database1, "appres");
    appres.open();
    // The residents get the keys 1 to 4 in the order they are added, and the ledger rows below
    // refer to these. The blank and the dot in this title are there for the query that cleans
    // titles.
    appres.appendRecord(resident({{"UNIT_ID", text("R1")}, {"Title", text(" mr.")}, {"Surname", text("Smith")},
                                  {"DateIn", day(2010, 1, 1)}, {"DateOut", day(2015, 6, 30)},
                                  {"ActRntpm", money(450)}, {"SpareRes7", money(12.5)}, {"HowPay", text("Cash")},
                                  {"PerNightTF", logical(false)}}));
    appres.appendRecord(resident({{"UNIT_ID", text("R2")}, {"Title", text("MRS")}, {"Surname", text("Jones")},
                                  {"ActRntpm", money(300)}, {"PerNightTF", logical(true)}}));
    appres.appendRecord(resident({{"UNIT_ID", text("R3")}, {"Title", text("Dr.")}, {"Surname", text("Brown")},
                                  {"DateOut", day(2016, 4, 1)}, {"ActRntpm", money(450)},
                                  {"PerNightTF", logical(false)}}));
    appres.appendRecord(resident({{"UNIT_ID", text("R4")}, {"Surname", text("Green")},
                                  {"DateOut", day(2014, 1, 1)}, {"ActRntpm", money(200)}}));

    engine::createTable(platform::hostStorage(), dataFolder() / "APPACC.DB", definitionFromDefs(ledgerFieldDefs()));
    Table appacc(main_.Database1, "APPACC.DB");
    appacc.open();
    // The second value is the resident's key: 3 is Brown, 1 is Smith, and 99 belongs to nobody.
    // The third row has no date and the fourth a very early one, to test the date limits.
    appacc.appendRecord({integer(1), integer(3), money(400), day(2015, 4, 1), text("Rent"), text("Cash"), logical(true)});
    appacc.appendRecord({integer(2), integer(99), money(25), day(2015, 3, 31), text("Paid")});
    appacc.appendRecord({integer(3), integer(1), money(-50), Variant(), text("Undated")});
    appacc.appendRecord({integer(4), integer(1), money(10), day(1950, 1, 1)});
  }

  // Reads one field from all rows, moving the dataset to its end. A null shows as "<blank>", so it
  // cannot be mistaken for an empty text.
  std::vector<std::string> column(Dataset& d, const char* name) {
    std::vector<std::string> values;
    for (d.first(); !d.eof(); d.next()) values.push_back(d.fieldByName(name).isNull() ? "<blank>" : d.fieldByName(name).asString());
    return values;
  }

  Catalogue main_;
};

TEST_F(DesignQueries, ArchiveSelectionTakesThoseWhoLeftBeforeTheCutOff) {
  Query& q = main_.Query4;
  q.setSql({"select * from appres where (\"appres\".dateout < :CutOffdate )"});
  // The parameter is spelt differently here and in the statement, and differently again further
  // down: its name is matched without regard to case.
  q.setParamDate("cutoffdate", EncodeDate(2015, 6, 30));
  q.open();
  // The comparison is strict. Smith left on 30/06/2015 and is not taken with that same day as the
  // limit, but is with 01/07/2015. Jones has no departure date and so never matches.
  EXPECT_EQ(column(q, "Surname"), std::vector<std::string>{"Green"});
  EXPECT_EQ(q.fields().size(), residentsFieldDefs().size());
  q.close();
  q.setParamDate("CUTOFFDATE", EncodeDate(2015, 7, 1));
  q.open();
  EXPECT_EQ(column(q, "Surname"), (std::vector<std::string>{"Smith", "Green"}));
}

TEST_F(DesignQueries, ItemsSelectionGivesDistinctCleanedValuesInAscendingOrder) {
  Query& q = main_.Query2;
  q.clearSql();
  // The statement is split inside an expression, so the lines have to be joined with white space
  // between them before they are parsed.
  q.addSqlLine("Select  distinct (UPPER(trim(both \".\" from trim(both \" \" from ");
  q.addSqlLine("Title)))) as Title from appres");
  q.open();
  ASSERT_EQ(q.fields().size(), 1u);
  EXPECT_EQ(q.fields()[0]->fieldName(), "Title");
  // " mr." loses its blank, then its dot, and becomes "MR". Green has no title, which gives the
  // blank value, and that sorts first.
  EXPECT_EQ(column(q, "title"), (std::vector<std::string>{"<blank>", "DR", "MR", "MRS"}));
}

TEST_F(DesignQueries, StandardChargeSelectionComparesTheLogicalWithItsText) {
  Query& q = main_.Query1;
  q.setSql({"select distinct ActRntpm from appres where dateout >= :MyStartDate", "and PerNightTF = \"False\""});
  q.setParamDate("MyStartDate", EncodeDate(2015, 3, 15));
  q.open();
  // Smith and Brown both left after the limit and both pay 450, so distinct leaves one row.
  EXPECT_EQ(column(q, "ActRntpm"), std::vector<std::string>{"450"});
  q.close();
  q.setSql({"select distinct ActRntpm from appres where dateout >= :MyStartDate", "and PerNightTF = \"True\""});
  q.setParamDate("MyStartDate", EncodeDate(2015, 3, 15));
  q.open();
  EXPECT_TRUE(q.eof());  // the night payer has no departure date
}

TEST_F(DesignQueries, ChargesQueryBindsItsDefinitionsAndFillsItsCalculatedFields) {
  Query& q = main_.Query3;
  // The calculated field is the day after the departure: 30/06/2015 gives 01/07/2015.
  q.setOnCalcFields([](Dataset& d) {
    d.fieldByName("StartofNextPeriod").setValue(Variant::date(d.fieldByName("dateout").asDateTime() + 1));
  });
  q.setParamDate("mystartdate", EncodeDate(2015, 3, 15));
  q.open();
  // Keys 1 and 3 are Smith and Brown. Green left before 15/03/2015, and Jones has no departure
  // date.
  EXPECT_EQ(column(q, "keyno"), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(column(q, "StartofNextPeriod"), (std::vector<std::string>{"01/07/2015", "02/04/2016"}));
  EXPECT_EQ(q.fieldByName("keyno").dataType(), FieldType::Integer);
}

TEST_F(DesignQueries, LedgerQueryWithItsLinkedResidentOfEachRow) {
  Query& ledger = main_.Query5;
  ledger.setParamDate("mystartdate", 1);  // 31/12/1899: every dated row
  Table& resident = main_.Table12;
  ledger.open();
  // Nothing in the loop below moves this table: it follows the ledger's current row by itself.
  // Where the key has no resident, as with 99 in row 2, it is at its end.
  resident.open();
  std::vector<std::string> seen;
  for (ledger.first(); !ledger.eof(); ledger.next())
    seen.push_back(ledger.fieldByName("ACCKey").asString() + ":" +
                   (resident.eof() ? "none" : resident.fieldByName("Surname").asString()));
  // Row 3 is missing because it has no date, and a blank date fails even the lowest limit.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:Brown", "2:none", "4:Smith"}));
  ledger.first();
  ledger.next();
  // With no resident to show, a field reads as null and a logical one as false, so code that uses
  // the linked row gets no error.
  EXPECT_TRUE(resident.fieldByName("Surname").isNull());
  EXPECT_FALSE(resident.fieldByName("PerNightTF").asBoolean());
  ledger.close();
  ledger.setParamDate("MyStartDate", EncodeDate(2015, 4, 1));
  ledger.open();
  // The limit itself is included: row 1 is dated 01/04/2015 and stays, row 2 is one day earlier
  // and goes.
  EXPECT_EQ(column(ledger, "Narrative"), std::vector<std::string>{"Rent"});
}

TEST_F(DesignQueries, ResidentKeysQueryReadsThePairsOfTheNewResidentsTable) {
  engine::TableDefinition definition;
  definition.fields = {{"Keyno", FieldKind::AutoIncrement, 4}, {"Surname", FieldKind::Alpha, 20}, {"OldKeyno", FieldKind::Long, 4}};
  engine::createTable(platform::hostStorage(), scratch_.path() / "NEW" / "Appres.DB", definition);
  Table& v4 = main_.Table7;
  v4.open();
  v4.appendRecord({kOmitted, text("Smith"), integer(1)});
  v4.appendRecord({kOmitted, text("Brown"), integer(3)});
  // The table is closed before the query opens it under its own component.
  v4.close();
  Query& q = main_.ResKeyNosQuery;
  q.open();
  EXPECT_EQ(column(q, "OLDKEYNO"), (std::vector<std::string>{"1", "3"}));
  // The old keys 1 and 3 go with the new keys 1 and 2, because the new table numbers its own
  // records.
  EXPECT_EQ(column(q, "keyno"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(DesignQueries, ResidentsComponentBindsTheVersionTwoLayoutButNotAWiderTitle) {
  main_.Table6.setOnCalcFields([](Dataset& d) { d.fieldByName("Sexcode").setValue(Variant::logical(true)); });
  main_.Table6.open();
  EXPECT_EQ(main_.Table6.recordCount(), 4);
  EXPECT_TRUE(main_.Table6.fieldByName("sexcode").asBoolean());
  main_.Table6.close();

  std::vector<FieldDef> wider = residentsFieldDefs();
  // Field 2 is Title, as the expected message shows. One character more than the component's 4 is
  // enough for the table to be rejected when it is opened.
  wider[2].size = 5;
  engine::createTable(platform::hostStorage(), dataFolder() / "ARCRES01.DB", definitionFromDefs(wider));
  main_.Table6.setTableName("ARCRES01.DB");
  try {
    main_.Table6.open();
    // Reached only if the wider table was accepted, which would make the test fail.
    FAIL();
  } catch (const FieldDefinitionError& e) {
    EXPECT_STREQ(e.what(), "Size mismatch for field 'Title', expecting: 4 actual: 5");
  }
}

}  // namespace
}  // namespace dorven::app
