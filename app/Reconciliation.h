#pragma once
// The reconciliation of a finished run: every version 2 row and every penny
// accounted for. It reads the version 2 tables as the run left them and the
// version 4 tables afresh (never the steps' own counts) and says, for each
// version 4 table, how many version 2 rows it was given, how many records it
// should hold, how many it holds, and why the other rows were passed over;
// then the ledger's money and the deposits on both sides.
//
// Reading streams: what is held grows with residents and items, never with
// ledger rows. Money is added in whole pence (RoundToPence of each amount, as
// the steps store it), so that both sides compare exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "tables/Database.h"

namespace dorven::app {

inline constexpr const char* kReportFileName = "dorvenconv-report.txt";

// The run's choices that decide which version 2 rows a step selects.
struct ReconciliationChoices {
  DateTime chargingFrom = 0;            // "Start charging from"
  std::optional<DateTime> ledgerFrom;   // set when only later ledger entries are included
};

struct PassedOver {
  std::string reason;
  std::int64_t rows = 0;
};

struct TableReconciliation {
  std::string table;          // the version 4 table
  std::string source;         // what its rows were read from
  std::int64_t read = 0;      // version 2 rows
  std::int64_t expected = 0;  // records those rows should have given
  std::int64_t written = 0;   // records the version 4 table holds
  std::vector<PassedOver> passedOver;
  std::vector<std::string> notes;  // counts that lose nothing: codes 0, entries under key 0, ...
  bool balances() const { return expected == written; }
};

struct MoneyReconciliation {
  std::string what;      // the version 2 column: "Amount", "CTax", "Misc", "Deposits"
  std::string against;   // what it is compared with in version 4
  std::int64_t version2Pence = 0;
  std::int64_t version4Pence = 0;
  bool balances() const { return version2Pence == version4Pence; }
};

struct Reconciliation {
  std::vector<TableReconciliation> tables;
  std::vector<MoneyReconciliation> money;
  std::vector<std::string> notConverted;  // version 2 tables no step converts, with their rows
  // Tables of the unchanged-tables step missing from the version 2 folder:
  // the step skips them without a log line, their version 4 tables stay empty.
  std::vector<std::string> skipped;
  // Counts or money that do not balance, each beginning with "WARNING": the
  // differences the reconciliation cannot explain (see RunOutcome.h).
  std::vector<std::string> warnings;
  // WARNING lines the run logged before the check (about single values of the
  // data); set by the run, counted in the summary, never a difference.
  std::int64_t stepWarnings = 0;
  bool balances() const { return warnings.empty(); }
};

// Reconciles the version 2 tables of oldData with the version 4 tables of
// newData. A table missing on both sides is noted, not an error. Throws what
// the tables layer throws for a table it cannot read.
Reconciliation Reconcile(tables::Database& oldData, tables::Database& newData, const ReconciliationChoices& choices);

// Amounts in pence as text with two decimals: -123456 gives "-1234.56".
std::string PenceToText(std::int64_t pence);

// The few texts the run logs as finished: the figures in brief and where the
// report is. The warnings are logged apart, each a line of its own.
std::vector<std::string> SummaryLines(const Reconciliation& reconciliation, const std::string& reportPath);

// The whole report, as written to kReportFileName.
std::string ReportText(const Reconciliation& reconciliation, const std::string& heading);
// The report of a reconciliation that could not be completed, with its cause.
std::string FailedReportText(const std::string& cause, const std::string& heading);

// The summary of a reconciliation that could not be completed, as one JSON
// object on one line, naming the report when one was written.
std::string FailedSummaryJson(const std::string& cause, const std::optional<std::string>& reportPath);

// The summary as one JSON object on one line; outcome names how the run ended
// (OutcomeName).
std::string SummaryJson(const Reconciliation& reconciliation, const std::string& reportPath,
                        const std::string& outcome);

}  // namespace dorven::app
