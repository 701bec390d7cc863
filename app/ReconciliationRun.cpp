// The run's reconciliation: made after the last step, shown in the log and
// written as a report into the target folder, so that every run shows what
// became of every row and every penny, and decides whether the run succeeded.

#include <algorithm>
#include <exception>
#include <span>

#include "app/Mainmenu.h"
#include "app/TargetFolderContents.h"
#include "platform/Storage.h"

namespace dorven::app {

namespace {

// Replaces the report file; the report is rewritten whole by every run. A
// report cut short (a full disk) would read as a whole one, so it goes, and
// the failure names the report and the system's cause.
void writeReport(platform::Storage& storage, const std::filesystem::path& file, const std::string& text) {
  try {
    storage.remove(file);
    const auto out = storage.openWrite(file, platform::OpenMode::CreateNew);
    out->writeAt(0, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    out->sync();
  } catch (const platform::IoError& failure) {
    try {
      storage.remove(file);
    } catch (const platform::IoError&) {
      // The first failure is the one worth reporting.
    }
    throw platform::IoError(file, "the report cannot be written: " + failure.reason());
  }
}

std::int64_t warningLinesOf(const std::vector<std::string>& log) {
  return std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.starts_with("WARNING"); });
}

}  // namespace

void TMain::ReconcileConversion() {
  lastReconciliation_.reset();
  lastRunEnd_ = {};
  const std::string reportPath = RunSettings.NewDataDir + kReportFileName;
  const std::filesystem::path reportFile = env_.drives.hostPath(reportPath);
  ReconciliationChoices choices{RunSettings.LedgerStartDate, std::nullopt};
  if (OmitOldTransactionsCheckBox.checked()) choices.ledgerFrom = DateTimePicker3.date();
  std::string heading =
      "Version 2 data: " + RunSettings.OldDataDir + "\r\nVersion 4 data: " + RunSettings.NewDataDir +
      "\r\nStart charging from: " + DateToText(choices.chargingFrom) + "\r\nLedger entries: " +
      (choices.ledgerFrom ? "dated from " + DateToText(*choices.ledgerFrom) : std::string("every dated row")) +
      "\r\nMade: " + DateToText(Today(env_.clock)) + " " + TimeToText(Now(env_.clock));
  if (archivingUndone()) heading += "\r\nArchiving: undone, no resident was archived";
  try {
    Reconciliation result = Reconcile(Database1, Database2, choices);
    result.stepWarnings = warningLinesOf(Memo1.lines());
    for (const std::string& line : SummaryLines(result, reportPath)) DoLog(line, false);
    for (const std::string& warning : result.warnings) Memo1.add(warning);
    lastReconciliation_ = std::move(result);
    writeReport(Database2.storage(), reportFile, ReportText(*lastReconciliation_, heading) + DeletedFilesReportSection(deletedOtherFiles_));
    lastRunEnd_.reportWritten = true;
  } catch (const std::exception& error) {
    lastReconciliation_.reset();
    lastRunEnd_.cause = error.what();
    Memo1.add("WARNING The reconciliation could not be completed: " + lastRunEnd_.cause);
    // The report then says so, where the storage still lets it.
    try {
      writeReport(Database2.storage(), reportFile, FailedReportText(lastRunEnd_.cause, heading));
      lastRunEnd_.reportWritten = true;
    } catch (const std::exception&) {
      lastRunEnd_.reportWritten = false;
    }
  }
  lastRunEnd_.outcome = OutcomeOf(lastReconciliation_, archivingUndone());
}

}  // namespace dorven::app
