#pragma once
// The window's data-access components: both databases, the engine session and
// the dataset components the steps use, each configured with its database,
// table name or query text, persistent field definitions (the version 2
// layouts) and calculated fields, none open at creation. The main window
// derives from this and sets the calculated-fields handlers.

#include "tables/BatchMove.h"
#include "tables/Database.h"
#include "tables/EngineSession.h"
#include "tables/NewKeyNumbers.h"
#include "tables/Query.h"
#include "tables/Table.h"
#include "tables/TableRestructure.h"

namespace dorven::tables {

// The stored fields of the version 2 residents table ("APPRES.DB", ARCRESnn.DB).
std::vector<FieldDef> residentsFieldDefs();
// The calculated fields of Table6 over the residents layout.
std::vector<FieldDef> residentsCalculatedFields();
// The stored fields of the version 2 rooms table ("APPROOMS.DB").
std::vector<FieldDef> roomsFieldDefs();
std::vector<FieldDef> roomsCalculatedFields();
// The fields the version 2 ledger query delivers ("APPACC.DB").
std::vector<FieldDef> ledgerFieldDefs();
// Query3's definitions and calculated fields.
std::vector<FieldDef> chargesQueryFieldDefs();
std::vector<FieldDef> chargesQueryCalculatedFields();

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
  void ChangeField(Table& table, const Field& field, FieldChangeRecord change) {
    tables::ChangeField(table, field, change);
  }
  void PackParadoxTable(Table& table, Database& database) { tables::PackParadoxTable(table, database); }

  // The version 4 key of the resident whose version 2 key is OldKey, from the
  // version 4 residents table through ResKeyNosQuery (opened on first use,
  // first row in the query's order wins); 0 when there is none.
  std::int32_t GetNewKeyno(std::int32_t OldKey);

  Database Database1{"DORVENDB"};  // version 2 data
  Database Database2{"LEDVIADB"};  // version 4 data
  EngineSession Session{Database1};

  Table Table1{Database2, "APPITEMS.DB"};
  Query Query2{Database1};
  Table Table4{Database1, "APPROOMS.DB"};
  Table Table5{Database2, "APPROOMS.DB"};
  Query Query1{Database1};
  Table Table8{Database2, "Appchgst.db"};
  Table Table6{Database1, "APPRES.DB"};
  Table Table7{Database2, "Appres.DB"};
  Query Query3{Database1};
  Table Table9{Database2, "Appchg.db"};
  Query Query5{Database1};
  Table Table12{Database1, "APPRES.DB"};  // the resident of Query5's current row
  Table Table10{Database2, "Appacc.db"};
  Query ResKeyNosQuery{Database2};
  Table Table2{Database1};
  Table Table3{Database2};
  BatchMove BatchMove1{Table2, Table3, BatchMode::AppendUpdate};
  Query Query4{Database1};
  Table Table13{Database1};
  BatchMove BatchMove2{Query4, Table13, BatchMode::Copy};  // mode set before each run

  NewKeyNumbers newKeyNumbers_;  // GetNewKeyno's pairs, read once per open of ResKeyNosQuery
};

}  // namespace dorven::tables
