/*
 * Checks parseSchema with a well-formed text and with a table of bad texts, each with the exact
 * message it must give, and then checks the contents of the schema built into the program.
 */
#include "templates/Schema.h"

#include <gtest/gtest.h>

#include <string>

namespace dorven::templates {
namespace {

using engine::FieldKind;

TEST(Schema, ReadsFieldsKeysSharedAndBorrowedLayouts) {
  // The text mixes comments, a CRLF line end, a table for both versions and a layout borrowed
  // under another spelling, "items" for "Items".
  const Schema schema = parseSchema(
      "# a comment line\n"
      "table Items version 4   # a comment after a line\n"
      "  Keyno  auto  key\n"
      "  Item   text 51\n"
      "  Notes  memo 10\n"
      "end\r\n"
      "table Both version 2 4\n"
      "  When   date\n"
      "  Paid   money\n"
      "end\n"
      "table Copy version 4 like items\n",
      "test");
  // Items, Both and Copy are in version 4, but only Both is in version 2.
  ASSERT_EQ(schema.tables(4).size(), 3u);
  ASSERT_EQ(schema.tables(2).size(), 1u);
  const TableLayout& items = schema.table(4, "ITEMS");
  EXPECT_EQ(items.keyFields, 1);
  // ASSERT ends the test here on a mismatch, before the lines below index fields that might not
  // exist.
  ASSERT_EQ(items.fields.size(), 3u);
  EXPECT_EQ(items.fields[0].kind, FieldKind::AutoIncrement);
  EXPECT_EQ(items.fields[1].kind, FieldKind::Alpha);
  EXPECT_EQ(items.fields[1].sizeByte, 51);
  EXPECT_EQ(items.fields[2].kind, FieldKind::Memo);
  EXPECT_EQ(items.fields[2].sizeByte, 10 + engine::kBlobDescriptorSize);
  EXPECT_EQ(schema.table(2, "Both").fields.size(), 2u);
  const TableLayout& copy = schema.table(4, "Copy");
  EXPECT_EQ(copy.name, "Copy");
  EXPECT_EQ(copy.keyFields, 1);
  EXPECT_EQ(copy.fieldIndex("notes"), 2);
  EXPECT_THROW(schema.table(2, "Items"), SchemaError);
}

TEST(Schema, RefusesMalformedTextNamingTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"field outside\n", "test:1: expected \"table NAME version ...\""},
      {"table T version 3\n", "test:1: version \"3\" is neither 2 nor 4"},
      {"table T version\n", "test:1: table \"T\" names no version"},
      {"table T\n", "test:1: expected \"table NAME version 2|4 [2|4]\""},
      {"table T version 4\n  A text 5\n", "test:2: table \"T\" has no end"},
      {"table T version 4\n  A text 5\ntable U version 4\n", "test:3: table \"T\" has no end"},
      {"table T version 4\nend\n", "test:2: table \"T\" has no fields"},
      {"table T version 4\n  A blob\nend\n", "test:2: unknown kind \"blob\" of field \"A\""},
      {"table T version 4\n  A text\nend\n", "test:2: field \"A\" needs a size"},
      {"table T version 4\n  A text 256\nend\n", "test:2: field \"A\" has an impossible size \"256\""},
      {"table T version 4\n  A text 5x\nend\n", "test:2: field \"A\" has an impossible size \"5x\""},
      {"table T version 4\n  A memo 241\nend\n", "test:2: field \"A\" has an impossible size \"241\""},
      {"table T version 4\n  A date key extra\nend\n", "test:2: unexpected \"extra\" after field \"A\""},
      {"table T version 4\n  A date\n  a long\nend\n", "test:3: field \"a\" appears twice"},
      {"table T version 4\n  A date\n  B long key\nend\n", "test:3: key field \"B\" does not follow the key fields before it"},
      {"table T version 4\n  A date\nend\ntable t version 4\n  B date\nend\n", "test:6: table \"t\" is listed twice"},
      {"table T version 4 like U\n", "test:1: \"like U\": no such table listed before it"},
      {"table T version 4\n  A date\nend\ntable U version 4 like\n", "test:4: expected \"like TABLE\""},
  };
  for (const Case& c : cases) {
    try {
      parseSchema(c.text, "test");
      // Not fatal, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const SchemaError& e) {
      // Comparing as std::string compares the text; two char pointers would be compared by
      // address.
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

TEST(Schema, BuiltInSchemaHasEveryTableTheConversionReadsAndWrites) {
  const Schema& schema = builtInSchema();
  for (const char* name : {"APPRES", "APPROOMS", "APPACC", "Appnok", "Appfrom", "Appfwd", "Appbank", "Appwait",
                           "Appclose", "Appinve", "Applett", "Apppword"})
    EXPECT_NO_THROW(schema.table(2, name)) << name;
  // An exact count, so adding or removing a version 4 table in the schema text means changing it
  // here as well.
  EXPECT_EQ(schema.tables(4).size(), 19u);
}

}  // namespace
}  // namespace dorven::templates
