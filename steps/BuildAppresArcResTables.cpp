// The version 4 residents and archive tables: new keys beside the old ones,
// item numbers and flags for the texts.

#include <array>
#include <exception>
#include <optional>
#include <vector>

#include "app/FolderChecks.h"
#include "app/Mainmenu.h"
#include "platform/FileFunctions.h"

namespace dorven::app {

namespace {

using tables::Variant;

// The files of a Paradox table: data, memo, primary index, validity checks.
constexpr std::array<const char*, 4> kTableFileExtensions{".db", ".mb", ".px", ".val"};

// The item list and calculated field of each text that becomes an item number.
struct CodedText {
  const char* text;
  int itemType;
  const char* code;
};
constexpr std::array<CodedText, 6> kCodedTexts{{
    {"Cat", 5, "Catcode"},
    {"Dep", 3, "Depcode"},
    {"EmployOrg", 4, "Employcode"},
    {"StaffGrp", 7, "staffgrpcode"},
    {"TenAg", 6, "tenagcode"},
    {"Title", 8, "titlecode"},
}};

// The first 25 fields of a version 4 resident, in field order: the source
// field (old or calculated) of each, none for the table's own key and for
// the field left blank.
constexpr std::array<const char*, 25> kResidentSources{
    nullptr,          "UNIT_ID",       "titlecode",    "Christ",       "Surname",
    "Sexcode",        "Catcode",       "Depcode",      "staffgrpcode", "Employcode",
    "tenagcode",      "DateIn",        "DateOut",      "ResNotes",     "SpareRes1",
    "SpareRes2",      "ResReportNotes", "PayrollNo",   "RenewDate",    "ConfirmIn",
    "ConfirmOut",     "ConfirmRenewed", "CTaxExemptcode", nullptr,     "KeyNo"};
constexpr std::size_t kBlankedPosition = 23;  // zero-based: the 24th field

bool containsY(const std::string& text) { return text.find_first_of("Yy") != std::string::npos; }

}  // namespace

void TMain::DoalltheAppresArcResTables() {
  BuildAppresArcResTable("Appres");
  ProgressBar1.setPosition(50);
  for (const char* archive : {"Arcres01", "Arcres02", "Arcres03", "Arcres04"}) BuildAppresArcResTable(archive);
  Table6.close();
  Table6.setTableName("appres.db");
}

void TMain::BuildAppresArcResTable(const std::string& TableName) {
  const std::string fileName = TableName + ".db";
  if (!FileExistsAt(Environment().storage, Environment().drives, RunSettings.OldDataDir + fileName)) {
    for (const char* extension : kTableFileExtensions) {
      try {
        platform::deleteFile(Database2.storage(), Environment().drives, RunSettings.NewDataDir + TableName + extension);
      } catch (const std::exception&) {
        // A table without memos, index or checks has fewer files.
      }
    }
    return;
  }
  DoLog(TableName, true);
  // Tables made before CTaxExempt existed lack it; the others refuse it quietly.
  AddFieldtoTable(fileName, "CTaxExempt", "character", 1, true);
  Table6.close();
  Table7.close();
  Table6.setTableName(fileName);
  Table7.setTableName(fileName);
  Table7.open();
  Table6.open();
  ProgressBar2.setPosition(0);
  ProgressBar2.setMax(static_cast<int>(Table6.recordCount()));

  while (!Table6.eof()) {
    if (!Table6.fieldByName("KeyNo").isNull()) {
      std::vector<std::optional<Variant>> values(kResidentSources.size());
      for (std::size_t position = 0; position < kResidentSources.size(); ++position)
        if (kResidentSources[position]) values[position] = Table6.fieldByName(kResidentSources[position]).value();
      values[kBlankedPosition] = Variant();
      Table7.appendRecord(values);
    }
    Table6.next();
    ProgressBar2.setPosition(ProgressBar2.position() + 1);
  }

  Table6.close();
  ProgressBar2.setPosition(100);
  Table7.close();
  DoLog(TableName, false);
}

void TMain::Table6CalcFields(tables::Dataset& DataSet) {
  for (const CodedText& coded : kCodedTexts) {
    const tables::Field& text = DataSet.fieldByName(coded.text);
    if (!text.isNull()) DataSet.fieldByName(coded.code).setValue(Variant::integer(Getcode(coded.itemType, text.asString())));
  }
  DataSet.fieldByName("Sexcode").setValue(Variant::logical(DataSet.fieldByName("Sex").asString().size() == 4));
  DataSet.fieldByName("CTaxExemptcode").setValue(Variant::logical(containsY(DataSet.fieldByName("CTaxExempt").asString())));
}

}  // namespace dorven::app
