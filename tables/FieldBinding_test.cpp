/*
 * Checks how field definitions bind to the columns of a real sample table, and to those of a query
 * on it. Definitions are set before open, which either makes exactly the defined fields or throws
 * FieldDefinitionError with the full message compared here. A failed open must leave the table
 * closed.
 */
#include <gtest/gtest.h>

#include "tables/DatabaseError.h"
#include "tables/Query.h"
#include "tables/Table.h"
#include "tables/testing/TablesFixture.h"

namespace dorven::tables {
namespace {

class FieldBinding : public testing::TablesFixture {
 protected:
  // Runs before each test, so every test starts from a new copy of the sample.
  void SetUp() override {
    DORVEN_REQUIRE_SAMPLES();
    copySample("TypSammlung");
  }
};

struct BindCase {
  const char* why;
  FieldDef def;
  const char* error;  // nullptr: binds
};

TEST_F(FieldBinding, DefinitionsBindByNameKindAndSizeWithTheClassicEquivalences) {
  // The names are bytes in code page 1252, where \xe4 is a-umlaut. A hex escape runs on over
  // following hex digits, so a new name with a letter from a to f right after it needs its literal
  // split.
  const BindCase cases[] = {
      {"same kind and size", {"alpha", FieldType::String, 30}, nullptr},
      {"money binds a number definition", {"W\xe4hrung", FieldType::Float, 0}, nullptr},
      {"number binds a money definition", {"Numerisch", FieldType::Currency, 0}, nullptr},
      {"auto-increment binds a 32-bit integer definition", {"Z\xe4hler", FieldType::Integer, 0}, nullptr},
      {"32-bit integer binds an auto-increment definition", {"Integer lang", FieldType::AutoInc, 0}, nullptr},
      {"memo binds with the other large objects", {"Bin\xe4r", FieldType::Memo, 0}, nullptr},
      {"graphic definition on a memo", {"Memo", FieldType::Graphic, 0}, nullptr},
      {"missing field", {"CTax", FieldType::Currency, 0}, "Field 'CTax' not found"},
      {"16-bit integer is not a 32-bit one", {"Integer kurz", FieldType::Integer, 0},
       "Type mismatch for field 'Integer kurz', expecting: Integer actual: SmallInt"},
      {"32-bit integer is not a 16-bit one", {"Integer lang", FieldType::SmallInt, 0},
       "Type mismatch for field 'Integer lang', expecting: SmallInt actual: Integer"},
      {"logical is not an integer", {"Logisch", FieldType::Integer, 0},
       "Type mismatch for field 'Logisch', expecting: Integer actual: Boolean"},
      {"date is not a timestamp", {"Datum", FieldType::DateTime, 0},
       "Type mismatch for field 'Datum', expecting: DateTime actual: Date"},
      {"text of another size", {"Alpha", FieldType::String, 31},
       "Size mismatch for field 'Alpha', expecting: 31 actual: 30"},
  };
  for (const BindCase& c : cases) {
    Table table(database_, "TypSammlung");
    // The Alpha definition binds in every case, so any error comes from the case's own definition.
    // In the first case both definitions name the same column, ignoring case, and still give two
    // fields.
    table.setFieldDefs({{"Alpha", FieldType::String, 30}, c.def});
    if (c.error == nullptr) {
      EXPECT_NO_THROW(table.open()) << c.why;
      EXPECT_EQ(table.fields().size(), 2u) << c.why;
      continue;
    }
    try {
      table.open();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.why << ": opened";
    } catch (const FieldDefinitionError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.why;
    }
    EXPECT_FALSE(table.active()) << c.why;
  }
}

TEST_F(FieldBinding, WithDefinitionsOnlyTheDefinedFieldsExistAndUndefinedOnesAreIgnored) {
  Table table(database_, "TypSammlung");
  table.setFieldDefs({{"Integer lang", FieldType::Integer, 0}, {"Alpha", FieldType::String, 30}});
  table.open();
  ASSERT_EQ(table.fields().size(), 2u);
  EXPECT_EQ(table.fields()[0]->fieldName(), "Integer lang");
  EXPECT_EQ(table.fields()[0]->asInteger(), 40);
  // findField answers null for an undefined name, where fieldByName would throw.
  EXPECT_EQ(table.findField("Memo"), nullptr);
}

TEST_F(FieldBinding, QueryResultsBindTheirDefinitionsToo) {
  Query query(database_);
  query.setSql({"select alpha, TypSammlung.\"Integer kurz\" from TypSammlung"});
  query.setFieldDefs({{"alpha", FieldType::String, 30}, {"Integer kurz", FieldType::Integer, 0}});
  try {
    query.open();
    FAIL();
  } catch (const FieldDefinitionError& e) {
    // The message names the field as the definition does, without the table qualifier the SQL
    // uses; alpha, bound before it, matches in type and size.
    EXPECT_STREQ(e.what(), "Type mismatch for field 'Integer kurz', expecting: Integer actual: SmallInt");
  }
}

}  // namespace
}  // namespace dorven::tables
