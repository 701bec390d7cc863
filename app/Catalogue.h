#pragma once
// The window's data-access components: both databases, the engine session and
// the dataset components the steps use, each configured with its database,
// table name or query text, persistent field definitions (the version 2
// layouts) and calculated fields, none open at creation. The main window
// derives from this and sets the calculated-fields handlers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/BatchMove.h"
#include "tables/Database.h"
#include "tables/Dataset.h"
#include "tables/EngineSession.h"
#include "tables/Query.h"
#include "tables/Table.h"
#include "tables/TableRestructure.h"

namespace dorven::app {

// The stored fields of the version 2 residents table ("APPRES.DB", ARCRESnn.DB).
std::vector<tables::FieldDef> residentsFieldDefs();
// The calculated fields of Table6 over the residents layout.
std::vector<tables::FieldDef> residentsCalculatedFields();
// The stored fields of the version 2 rooms table ("APPROOMS.DB").
std::vector<tables::FieldDef> roomsFieldDefs();
std::vector<tables::FieldDef> roomsCalculatedFields();
// The fields the version 2 ledger query delivers ("APPACC.DB").
std::vector<tables::FieldDef> ledgerFieldDefs();
// Query3's definitions and calculated fields.
std::vector<tables::FieldDef> chargesQueryFieldDefs();
std::vector<tables::FieldDef> chargesQueryCalculatedFields();

// The old tables a run changes in place: the ledger, whose layout it
// extends, and the residents, from which archiving moves residents into an
// archive table.
inline constexpr const char* kOldLedgerTable = "APPACC.DB";
inline constexpr const char* kOldResidentsTable = "APPRES.DB";

// Those tables as names of the old folder, wildcards allowed: the ledger, and
// when the run archives, the residents and every archive table (which one
// takes the residents is decided only then).
std::vector<std::string> OldTablesChangedInPlace(bool archiving);

struct Catalogue {
  Catalogue();

  // The restructuring operations of the main window, on Database1 (TableRestructure.h).
  void AddFieldtoTable(std::string_view TableName, std::string_view FieldName, std::string_view SqlType,
                       std::int32_t Size, bool Add) {
    tables::AddFieldtoTable(Database1, TableName, FieldName, SqlType, Size, Add);
  }
  void ChangeAFieldTypetoLongInteger(std::string_view TableName, std::string_view FieldName) {
    tables::ChangeAFieldTypetoLongInteger(Database1, TableName, FieldName);
  }
  void ChangeField(tables::Table& table, const tables::Field& field, tables::FieldChangeRecord change) {
    tables::ChangeField(table, field, change);
  }
  void PackParadoxTable(tables::Table& table, tables::Database& database) { tables::PackParadoxTable(table, database); }

  // Every table and query of the catalogue, each once: what closing them all goes through.
  std::vector<tables::Dataset*> datasets();

  tables::Database Database1{"DORVENDB"};  // version 2 data
  tables::Database Database2{"LEDVIADB"};  // version 4 data
  tables::EngineSession Session{Database1};

  tables::Table Table1{Database2, "APPITEMS.DB"};
  tables::Query Query2{Database1};
  tables::Table Table4{Database1, "APPROOMS.DB"};
  tables::Table Table5{Database2, "APPROOMS.DB"};
  tables::Query Query1{Database1};
  tables::Table Table8{Database2, "Appchgst.db"};
  tables::Table Table6{Database1, "APPRES.DB"};
  tables::Table Table7{Database2, "Appres.DB"};
  tables::Query Query3{Database1};
  tables::Table Table9{Database2, "Appchg.db"};
  tables::Query Query5{Database1};
  tables::Table Table12{Database1, "APPRES.DB"};  // the resident of Query5's current row
  tables::Table Table10{Database2, "Appacc.db"};
  tables::Query ResKeyNosQuery{Database2};
  tables::Table Table2{Database1};
  tables::Table Table3{Database2};
  tables::BatchMove BatchMove1{Table2, Table3, tables::BatchMode::AppendUpdate};
  tables::Query Query4{Database1};
  tables::Table Table13{Database1};
  tables::BatchMove BatchMove2{Query4, Table13, tables::BatchMode::Copy};  // mode set before each run
};

}  // namespace dorven::app
