/*
 * Describes the columns of the program's tables and queries and sets up the datasets that use
 * them. The functions build fresh field lists, and the constructor hands these to the datasets
 * together with SQL text and a master link. Stored and calculated fields are kept in separate
 * lists, so a dataset can take the first without the second. datasets() then gives out pointers to
 * the same objects the constructor configured.
 */
#include "app/Catalogue.h"

namespace dorven::app {

using tables::FieldDef;
using tables::FieldType;

namespace {

// Only strings carry a width; the helper below passes 0 for the other types, memos included.
FieldDef text(const char* name, int size) { return {name, FieldType::String, size}; }
FieldDef of(const char* name, FieldType type) { return {name, type, 0}; }

}  // namespace

// Table6 and Table12 both take this list, so a change here reaches both.
std::vector<FieldDef> residentsFieldDefs() {
  using T = FieldType;
  return {of("KeyNo", T::AutoInc),     text("UNIT_ID", 15),          text("Title", 4),
          text("Christ", 15),          text("Surname", 20),          text("Sex", 7),
          text("Cat", 20),             text("Dep", 20),              of("DateIn", T::Date),
          of("DateOut", T::Date),      text("HowPay", 15),           text("StaffGrp", 20),
          text("TenAg", 25),           of("ActRntpm", T::Currency),  of("ResNotes", T::Memo),
          text("SpareRes1", 20),       text("SpareRes2", 20),        of("SpareRes6", T::Currency),
          of("SpareRes7", T::Currency), text("ResReportNotes", 45),  of("DepositRoom", T::Currency),
          of("DepositKey", T::Currency), text("PayrollNo", 12),      text("EmployOrg", 15),
          of("RenewDate", T::Date),    of("ConfirmIn", T::Boolean),  of("ConfirmOut", T::Boolean),
          of("PerNightTF", T::Boolean), of("ConfirmRenewed", T::Boolean), text("CTaxExempt", 1)};
}

// Given to Table6 only: Table12 has the same stored fields but none of these codes.
std::vector<FieldDef> residentsCalculatedFields() {
  using T = FieldType;
  return {of("Catcode", T::Integer),    of("Depcode", T::Integer),  of("Employcode", T::Integer),
          of("staffgrpcode", T::Integer), of("tenagcode", T::Integer), of("titlecode", T::Integer),
          of("howpaycode", T::Integer), of("Sexcode", T::Boolean),  of("CTaxExemptcode", T::Boolean)};
}

std::vector<FieldDef> roomsFieldDefs() {
  return {text("UNIT_ID", 15),    text("SITE", 15),      text("BLDG_NAME", 20),  text("FLAT_NO", 5),
          text("ROOM_NO", 5),     text("UNIT_TYPE", 20), text("TEL_NO", 20),     of("UNIT_NOTES", FieldType::Memo),
          text("SPARE1", 30),     text("SPARE2", 30),    text("SPARE3", 30),     text("FLOORNO", 5),
          text("UNIT_REPORTNOTES", 45), text("Furniture", 20), text("Decoration", 20), text("Repair", 20),
          text("Kitchen", 20),    text("Bathroom", 20),  text("DoorKeyNo", 10),  of("StdRentpm", FieldType::Currency)};
}

std::vector<FieldDef> roomsCalculatedFields() {
  return {of("SiteCode", FieldType::Integer), of("Bldgcode", FieldType::Integer), of("typecode", FieldType::Integer)};
}

// Query5 selects with *, so its SQL names no columns and this list is where they are spelled out.
std::vector<FieldDef> ledgerFieldDefs() {
  using T = FieldType;
  return {of("ACCKey", T::Integer), of("Reskeyno", T::Integer), of("Amount", T::Currency),
          of("Date", T::Date),      text("Narrative", 50),      text("HowPaid", 15),
          of("RentTF", T::Boolean), of("RentRate", T::Currency), of("InvNo", T::Float),
          of("CTax", T::Currency),  of("Misc", T::Currency)};
}

// Mirrors the select list of Query3, the same eight names in the same order, so the two must
// change together. The key is a plain Integer here, though residentsFieldDefs declares it AutoInc.
std::vector<FieldDef> chargesQueryFieldDefs() {
  using T = FieldType;
  return {of("keyno", T::Integer),     text("unit_id", 15),        of("datein", T::Date),
          of("dateout", T::Date),      of("actrntpm", T::Currency), of("spareres6", T::Currency),
          of("spareres7", T::Currency), text("howpay", 15)};
}

std::vector<FieldDef> chargesQueryCalculatedFields() {
  return {of("howpaycode", FieldType::Integer), of("StartofNextPeriod", FieldType::Date),
          of("DateofNextCharge", FieldType::Date)};
}

// The ledger is listed in both cases; archiving adds the residents table and the archive tables.
// The last entry is a pattern, so callers cannot treat every entry as a file name.
std::vector<std::string> OldTablesChangedInPlace(bool archiving) {
  if (!archiving) return {kOldLedgerTable};
  return {kOldLedgerTable, kOldResidentsTable, "ARCRES*.DB"};
}

Catalogue::Catalogue() {
  Table4.setFieldDefs(roomsFieldDefs());
  Table4.setCalculatedFields(roomsCalculatedFields());

  Table6.setFieldDefs(residentsFieldDefs());
  Table6.setCalculatedFields(residentsCalculatedFields());

  // The parameter gets no value here and needs one before the query runs. A resident leaving
  // exactly on that date is included, while a null dateout fails the comparison and drops the row.
  Query3.setSql({"select keyno, unit_id, datein, dateout, actrntpm, spareres6, spareres7,howpay",
                 "from appres where dateout >= :mystartdate"});
  Query3.setFieldDefs(chargesQueryFieldDefs());
  Query3.setCalculatedFields(chargesQueryCalculatedFields());

  // The column is quoted and qualified because DATE is a keyword in SQL.
  Query5.setSql({"select * from appacc", "where appacc.\"date\" >= :mystartdate"});
  Query5.setFieldDefs(ledgerFieldDefs());

  // Follows the ledger: ResKeyNo of the current Query5 row is matched with KeyNo to find the
  // resident the entry belongs to.
  Table12.setFieldDefs(residentsFieldDefs());
  Table12.setMasterLink(Query5, "ResKeyNo", "KeyNo");

  ResKeyNosQuery.setSql({"select Keyno,Oldkeyno from appres"});
}

// Kept by hand, so a new dataset is missed by callers until it is added here. It includes datasets
// the constructor leaves unconfigured, such as Table1, and the numbering skips Table11.
std::vector<tables::Dataset*> Catalogue::datasets() {
  return {&Table1, &Table2,  &Table3,  &Table4, &Table5, &Table6, &Table7, &Table8, &Table9,
          &Table10, &Table12, &Table13, &Query1, &Query2, &Query3, &Query4, &Query5, &ResKeyNosQuery};
}

}  // namespace dorven::app
