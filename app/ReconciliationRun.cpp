// The run's reconciliation: made after the last step, shown in the log and
// written as a report into the target folder, so that every run shows what
// became of every row and every penny.

#include <exception>
#include <span>

#include "app/Mainmenu.h"
#include "app/TargetFolderContents.h"
#include "platform/Storage.h"

namespace dorven::app {

namespace {

// Replaces the report file; the report is rewritten whole by every run.
void writeReport(platform::Storage& storage, const std::filesystem::path& file, const std::string& text) {
  storage.remove(file);
  const auto out = storage.openWrite(file, platform::OpenMode::CreateNew);
  out->writeAt(0, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  out->sync();
}

}  // namespace

void TMain::ReconcileConversion() {
  lastReconciliation_.reset();
  const std::string reportPath = RunSettings.NewDataDir + kReportFileName;
  ReconciliationChoices choices{RunSettings.LedgerStartDate, std::nullopt};
  if (OmitOldTransactionsCheckBox.checked()) choices.ledgerFrom = DateTimePicker3.date();
  try {
    Reconciliation result = Reconcile(Database1, Database2, choices);
    for (const std::string& line : SummaryLines(result, reportPath)) DoLog(line, false);
    for (const std::string& warning : result.warnings) Memo1.add(warning);
    const std::string heading =
        "Version 2 data: " + RunSettings.OldDataDir + "\r\nVersion 4 data: " + RunSettings.NewDataDir +
        "\r\nStart charging from: " + DateToText(choices.chargingFrom) + "\r\nLedger entries: " +
        (choices.ledgerFrom ? "dated from " + DateToText(*choices.ledgerFrom) : std::string("every dated row")) +
        "\r\nMade: " + DateToText(Today(env_.clock)) + " " + TimeToText(Now(env_.clock));
    lastReconciliation_ = std::move(result);
    writeReport(Database2.storage(), env_.drives.hostPath(reportPath),
                ReportText(*lastReconciliation_, heading) + DeletedFilesReportSection(deletedOtherFiles_));
  } catch (const std::exception& error) {
    Memo1.add("WARNING The reconciliation could not be completed: " + std::string(error.what()));
  }
}

}  // namespace dorven::app
