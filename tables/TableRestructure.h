#pragma once
// Changing the structure of a table in place: ALTER TABLE, the general
// change of one field, and pack. Every change goes through the
// engine's crash-safe rewrite (engine/Restructure.h): the table on disk is the
// old one or the new one, whole, with its key and indexes kept in step. A
// table open anywhere in the program is not rewritten (TableInUseError).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/Database.h"
#include "tables/Table.h"
#include "tables/sql/Statement.h"

namespace dorven::tables {

// Carries out an ALTER TABLE on a closed table of `database`: columns added
// (blank in every record) or dropped, in the order written. Throws
// engine::RestructureError for a column added twice or dropped while absent,
// TableInUseError while the table is open, engine::NotFoundError for a
// missing table.
void alterTable(Database& database, const sql::AlterTableStatement& statement);

// What to change in one field; a zero member (an empty name) keeps that part.
struct FieldChangeRecord {
  char Name[32] = {};          // new name, zero-terminated
  std::uint16_t FieldType = 0;  // new logical type code (6: 32-bit signed integer)
  std::uint16_t SubType = 0;
  std::uint16_t Length = 0;     // first unit count: a text's length, a blob's leader
  std::uint8_t Precision = 0;   // second unit count: a BCD's decimals
};

// The logical type codes of the engine interface and their sub-types.
namespace logical {
inline constexpr std::uint16_t kText = 1, kDate = 2, kBlob = 3, kBoolean = 4, kInt16 = 5, kInt32 = 6, kFloat = 7,
                               kBcd = 8, kBytes = 9, kTime = 10, kTimestamp = 11;
inline constexpr std::uint16_t kMoney = 21, kMemo = 22, kBinary = 23, kFormattedMemo = 24, kOle = 25,
                               kGraphic = 26, kAutoIncrement = 29;
}  // namespace logical

// The statement AddFieldtoTable runs:
// ALTER TABLE "PEOPLE.DB" ADD Phone Money, ... ADD Flag character(1), ... DROP name.
std::string addFieldStatement(std::string_view tableName, std::string_view fieldName, std::string_view sqlType,
                              std::int32_t size, bool add);

// Adds (or drops) one column by the statement above on `database`. A missing
// table or a column already there is passed over without a word; a storage
// failure (tables/StorageFailure.h: an I/O error, the table in use) is thrown.
void AddFieldtoTable(Database& database, std::string_view tableName, std::string_view fieldName,
                     std::string_view sqlType, std::int32_t size, bool add);

// Makes the column a 32-bit integer column unless it is one already, keeping
// its values. A missing table or field, or values that do not convert, leave
// the table as it was without a word; a storage failure (an I/O error, the
// table held by another open) is thrown, the table as it was.
void ChangeAFieldTypetoLongInteger(Database& database, std::string_view tableName, std::string_view fieldName);

// A column as AddFieldtoTable adds it.
struct AddedColumn {
  std::string_view name;
  std::string_view sqlType;
  std::int32_t size = 0;
};

// What AddFieldtoTable for each of `added`, in order, and then
// ChangeAFieldTypetoLongInteger for `longInteger` do, in one rewrite of the
// table and one rebuild of its indexes: a column the table has already, or one
// that is a 32-bit integer already, is passed over, and the table ends as those
// calls one after the other leave it. When the one rewrite fails for the
// data's sake (the table untouched), the changes are made one by one, so that
// each that can be made still is. A storage failure is thrown, as by those calls.
void ChangeColumnsInOnePass(Database& database, std::string_view tableName, const std::vector<AddedColumn>& added,
                            std::string_view longInteger);

// Changes one field of `table`, which must be open exclusively, as `change`
// says, and has the engine rewrite the table converting the stored values;
// the table is closed afterwards. Throws DatabaseError "Table must be opened
// to restructure" / "Table must be opened exclusively to restructure" (the
// table untouched and left as it was), DatabaseError for a type code that
// names no field kind, and the engine's errors. The engine's warnings go to
// the database's sink, as they do for every rewrite here.
void ChangeField(Table& table, const Field& field, FieldChangeRecord change);

// Packs the table (records in table order, blocks full): connects the
// database, closes the table, and rewrites it. A pack that fails leaves the
// table as it was: one the table's data refuses is not reported, a storage
// failure is thrown.
void PackParadoxTable(Table& table, Database& database);

}  // namespace dorven::tables
