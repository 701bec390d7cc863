#include "tables/TableRestructure.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/FamilyRewrite.h"
#include "engine/Restructure.h"
#include "engine/TableReader.h"
#include "platform/AsciiCase.h"
#include "tables/DatabaseError.h"
#include "tables/OpenTables.h"
#include "tables/Query.h"
#include "tables/StorageFailure.h"

namespace dorven::tables {

namespace {

using engine::FieldKind;

struct LogicalType {
  FieldKind kind;
  std::uint16_t type;
  std::uint16_t subType;
};

constexpr LogicalType kLogicalTypes[] = {
    {FieldKind::Alpha, logical::kText, 0},
    {FieldKind::Date, logical::kDate, 0},
    {FieldKind::Short, logical::kInt16, 0},
    {FieldKind::Long, logical::kInt32, 0},
    {FieldKind::AutoIncrement, logical::kInt32, logical::kAutoIncrement},
    {FieldKind::Number, logical::kFloat, 0},
    {FieldKind::Money, logical::kFloat, logical::kMoney},
    {FieldKind::Logical, logical::kBoolean, 0},
    {FieldKind::Memo, logical::kBlob, logical::kMemo},
    {FieldKind::BinaryBlob, logical::kBlob, logical::kBinary},
    {FieldKind::FormattedMemo, logical::kBlob, logical::kFormattedMemo},
    {FieldKind::Ole, logical::kBlob, logical::kOle},
    {FieldKind::Graphic, logical::kBlob, logical::kGraphic},
    {FieldKind::Time, logical::kTime, 0},
    {FieldKind::Timestamp, logical::kTimestamp, 0},
    {FieldKind::Bcd, logical::kBcd, 0},
    {FieldKind::Bytes, logical::kBytes, 0},
};

LogicalType logicalTypeOf(FieldKind kind) {
  for (const LogicalType& t : kLogicalTypes)
    if (t.kind == kind) return t;
  throw DatabaseError("Field kind without a logical type");
}

// The kind of a type and sub-type; a sub-type the type does not have is
// taken as none (a money sub-type kept while the type becomes an integer).
std::optional<FieldKind> kindOf(std::uint16_t type, std::uint16_t subType) {
  for (const LogicalType& t : kLogicalTypes)
    if (t.type == type && t.subType == subType) return t.kind;
  for (const LogicalType& t : kLogicalTypes)
    if (t.type == type && t.subType == 0) return t.kind;
  return std::nullopt;
}

bool isTextOrBytes(FieldKind kind) { return kind == FieldKind::Alpha || kind == FieldKind::Bytes; }

std::uint16_t firstUnits(const engine::FieldDefinition& definition) {
  if (isTextOrBytes(definition.kind)) return static_cast<std::uint16_t>(definition.sizeByte);
  if (engine::isBlob(definition.kind)) return static_cast<std::uint16_t>(definition.sizeByte - engine::kBlobDescriptorSize);
  if (definition.kind == FieldKind::Bcd) return 32;
  return 0;
}

std::uint16_t secondUnits(const engine::FieldDefinition& definition) {
  return definition.kind == FieldKind::Bcd ? static_cast<std::uint16_t>(definition.sizeByte) : 0;
}

int sizeByteOf(FieldKind kind, std::uint16_t units1, std::uint16_t units2) {
  if (kind == FieldKind::Bcd) return units2;
  return sizeByteFor(kind, units1);
}

// Rewrites a table that nothing in the program has open, after finishing any
// interrupted rewrite of it, letting open queries on it take their copy first.
// The engine's warnings (an index or validity checks it could not keep) go
// to the database's sink.
template <class Rewrite>
void rewriteClosedTable(Database& database, const std::filesystem::path& file, Rewrite rewrite) {
  OpenTables& opens = OpenTables::instance();
  if (opens.isOpen(file)) throw TableInUseError(file);
  engine::recoverFamily(database.storage(), file.parent_path(), file.stem().string());
  opens.aboutToChange(file);
  engine::Warnings warnings;
  try {
    warnings = rewrite();
  } catch (...) {
    opens.changed(file);
    throw;
  }
  opens.changed(file);
  for (const std::string& warning : warnings) database.warn(warning);
}

std::string inTableCodePage(Database& database, const std::filesystem::path& file, const std::string& name) {
  engine::TableReader table(database.storage(), file);
  return engine::CodePageConverter(kAnsiCodePage, tableCodePage(table.header())).convert(name);
}

// The definition `change` makes of `definition`, a field of a table with `header`.
void applyChange(engine::FieldDefinition& definition, const FieldChangeRecord& change, const engine::TableHeader& header) {
  const LogicalType current = logicalTypeOf(definition.kind);
  const std::uint16_t type = change.FieldType != 0 ? change.FieldType : current.type;
  const std::uint16_t subType = change.SubType != 0 ? change.SubType : current.subType;
  const std::uint16_t units1 = change.Length != 0 ? change.Length : firstUnits(definition);
  const std::uint16_t units2 = change.Precision != 0 ? change.Precision : secondUnits(definition);
  std::optional<FieldKind> kind = kindOf(type, subType);
  if (!kind)
    throw DatabaseError("No field kind has logical type " + std::to_string(type) + " and sub-type " +
                        std::to_string(subType));
  if (change.Name[0] != '\0') {
    engine::CodePageConverter toTable(kAnsiCodePage, tableCodePage(header));
    definition.name = toTable.convert(std::string(change.Name, strnlen(change.Name, sizeof change.Name)));
  }
  definition.kind = *kind;
  definition.sizeByte = sizeByteOf(*kind, units1, units2);
}

FieldChangeRecord toLongInteger() {
  FieldChangeRecord change;
  change.FieldType = logical::kInt32;
  return change;
}

// The field ALTER TABLE ... ADD makes of `column`, named in the table's code page.
engine::FieldDefinition addedDefinition(const engine::TableHeader& header, const AddedColumn& column) {
  const sql::Query statement(addFieldStatement("T", column.name, column.sqlType, column.size, true));
  const auto& add = std::get<sql::AddColumn>(statement.alterTable().actions.at(0));
  const FieldKind kind = fieldKindOf(add.type.kind);
  const int sizeByte = kind == FieldKind::Bcd ? add.type.scale : sizeByteFor(kind, add.type.size);
  return {engine::CodePageConverter(kAnsiCodePage, tableCodePage(header)).convert(add.name), kind, sizeByte};
}

// The fields of the table after the changes ChangeColumnsInOnePass makes, or
// nothing when there is none to make.
std::optional<std::vector<engine::NewField>> changedFields(const engine::TableHeader& header,
                                                           const std::vector<AddedColumn>& added,
                                                           std::string_view longInteger) {
  std::vector<engine::NewField> fields = engine::currentFields(header);
  bool changed = false;
  for (const AddedColumn& column : added) {
    engine::FieldDefinition definition = addedDefinition(header, column);
    const bool present = std::any_of(fields.begin(), fields.end(), [&](const engine::NewField& f) {
      return platform::lowerAscii(f.definition.name) == platform::lowerAscii(definition.name);
    });
    if (present) continue;
    fields.push_back(engine::NewField{std::move(definition), std::nullopt});
    changed = true;
  }
  const engine::CodePageConverter toAnsi(tableCodePage(header), kAnsiCodePage);
  for (engine::NewField& field : fields) {
    if (!platform::equalIgnoringAsciiCase(toAnsi.convert(field.definition.name), longInteger)) continue;
    if (fieldTypeOf(field.definition.kind) != FieldType::Integer) {
      applyChange(field.definition, toLongInteger(), header);
      changed = true;
    }
    break;
  }
  if (!changed) return std::nullopt;
  return fields;
}

}  // namespace

void alterTable(Database& database, const sql::AlterTableStatement& statement) {
  const std::filesystem::path file = database.tableFile(statement.tableName);
  for (const sql::AlterAction& action : statement.actions) {
    if (const auto* add = std::get_if<sql::AddColumn>(&action)) {
      FieldKind kind = fieldKindOf(add->type.kind);
      int sizeByte = kind == FieldKind::Bcd ? add->type.scale : sizeByteFor(kind, add->type.size);
      engine::FieldDefinition definition{inTableCodePage(database, file, add->name), kind, sizeByte};
      rewriteClosedTable(database, file, [&] { return engine::addColumn(database.storage(), file, definition); });
    } else {
      const std::string name = inTableCodePage(database, file, std::get<sql::DropColumn>(action).name);
      rewriteClosedTable(database, file, [&] { return engine::dropColumn(database.storage(), file, name); });
    }
  }
}

std::string addFieldStatement(std::string_view tableName, std::string_view fieldName, std::string_view sqlType,
                              std::int32_t size, bool add) {
  std::string statement = "ALTER TABLE \"";
  statement.append(tableName).append("\" ");
  if (!add) return statement.append("DROP ").append(fieldName);
  statement.append("ADD ").append(fieldName).append(" ").append(sqlType);
  if (size >= 1) statement.append("(").append(std::to_string(size)).append(")");
  return statement;
}

void AddFieldtoTable(Database& database, std::string_view tableName, std::string_view fieldName,
                     std::string_view sqlType, std::int32_t size, bool add) {
  try {
    Query query(database);
    query.setSql({addFieldStatement(tableName, fieldName, sqlType, size, add)});
    query.execSql();
  } catch (const std::exception& error) {
    // A second run over the same data meets the column already there:
    // the data's faults are passed over, as the callers expect; a
    // storage that fails would fail every later step too.
    if (isStorageFailure(error)) throw;
  }
}

void ChangeAFieldTypetoLongInteger(Database& database, std::string_view tableName, std::string_view fieldName) {
  try {
    Table table(database, std::string(tableName));
    table.open();
    if (table.fieldByName(fieldName).dataType() == FieldType::Integer) {
      table.close();
      return;
    }
    table.close();
    table.setExclusive(true);
    table.open();
    ChangeField(table, table.fieldByName(fieldName), toLongInteger());
    table.close();
  } catch (const std::exception& error) {
    // Missing table or field, values that do not convert: the column stays
    // as it is, without a word. A failing storage, or the table held by
    // another open, is not the data's and goes on up.
    if (isStorageFailure(error)) throw;
  }
}

void ChangeColumnsInOnePass(Database& database, std::string_view tableName, const std::vector<AddedColumn>& added,
                            std::string_view longInteger) {
  try {
    std::filesystem::path file;
    std::optional<std::vector<engine::NewField>> fields;
    {
      Table table(database, std::string(tableName));
      table.open();
      file = table.file();
      fields = changedFields(table.header(), added, longInteger);
    }
    if (!fields) return;
    rewriteClosedTable(database, file, [&] { return engine::restructureTable(database.storage(), file, *fields); });
    return;
  } catch (const std::exception& error) {
    if (isStorageFailure(error)) throw;
  }
  // The one rewrite left the table as it was: find out change by change
  // which ones the data allows.
  for (const AddedColumn& column : added)
    AddFieldtoTable(database, tableName, column.name, column.sqlType, column.size, true);
  ChangeAFieldTypetoLongInteger(database, tableName, longInteger);
}

void ChangeField(Table& table, const Field& field, FieldChangeRecord change) {
  if (!table.active()) throw DatabaseError("Table must be opened to restructure");
  if (!table.exclusive()) throw DatabaseError("Table must be opened exclusively to restructure");
  if (field.calculated()) throw DatabaseError("Field '" + field.fieldName() + "' is not stored in the table");

  std::vector<engine::NewField> fields = engine::currentFields(table.header());
  applyChange(fields.at(table.columnOf(field)).definition, change, table.header());

  const std::filesystem::path file = table.file();
  Database& database = table.database();
  table.close();
  database.connect();
  rewriteClosedTable(database, file, [&] { return engine::restructureTable(database.storage(), file, fields); });
}

void PackParadoxTable(Table& table, Database& database) {
  database.connect();
  table.close();
  try {
    const std::filesystem::path file = database.tableFile(table.tableName());
    rewriteClosedTable(database, file, [&] { return engine::packTable(database.storage(), file); });
  } catch (const std::exception& error) {
    // A pack the table's data refuses leaves the table as it was, unreported;
    // a failing storage is reported.
    if (isStorageFailure(error)) throw;
  }
}

}  // namespace dorven::tables
