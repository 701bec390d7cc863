// The reconciliation in words: the log's summary, the report file, the JSON.

#include <cstdio>
#include <sstream>

#include "app/Reconciliation.h"
#include "app/RunOutcome.h"

namespace dorven::app {

namespace {

// Puts a Reconciliation into words without changing it, for three uses: a few summary lines, a
// full text report and one JSON object. SummaryLines and SummaryJson give only the total of rows
// passed over, through passedOverRows, while ReportText lists each reason with its count. The two
// functions for a failed check take a cause instead, since there is then no result to read.
std::int64_t passedOverRows(const TableReconciliation& table) {
  std::int64_t rows = 0;
  for (const PassedOver& passed : table.passedOver) rows += passed.rows;
  return rows;
}

// Returns the text with its surrounding quotes, so callers add none. Bytes from 0x80 up pass
// through unchanged, and the output keeps the encoding of the input.
std::string jsonText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        // Where char is signed, a byte such as 0xE9 is negative and would pass for a control
        // character without the cast.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

// Callers check that the list is not empty and put their own words in front, so the sentence
// starts in lower case and has no full stop.
std::string skippedText(const std::vector<std::string>& skipped) {
  std::string names;
  for (const std::string& table : skipped) names += (names.empty() ? "" : ", ") + table;
  return "skipped, not in the version 2 folder: " + names + " (the version 4 tables stay empty)";
}

// Text at or over the width is returned uncut and with no blank after it: "Misc" at width 22 gains
// 18 blanks, a text of 22 characters none.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

// Gives the tables line and the money line first, then the skipped tables if there are any, and
// the report's path last.
std::vector<std::string> SummaryLines(const Reconciliation& reconciliation, const std::string& reportPath) {
  std::size_t balancing = 0;
  std::int64_t passedOver = 0;
  for (const TableReconciliation& table : reconciliation.tables) {
    if (table.balances()) ++balancing;
    // A sum over tables, not over distinct rows: a resident with a blank departure date counts
    // under both APPCHGST and APPCHG.
    passedOver += passedOverRows(table);
  }
  std::string tables = "Reconciliation: " + std::to_string(balancing) + " of " +
                       std::to_string(reconciliation.tables.size()) + " tables balance; " +
                       std::to_string(passedOver) + " rows passed over, each with its reason";
  if (!reconciliation.notConverted.empty())
    tables += "; " + std::to_string(reconciliation.notConverted.size()) + " archive tables not converted";
  if (reconciliation.stepWarnings > 0)
    tables += "; " + std::to_string(reconciliation.stepWarnings) + " WARNING lines from the steps";

  std::string money = "Reconciliation of money:";
  std::size_t moneyDifferences = 0;
  for (std::size_t i = 0; i < reconciliation.money.size(); ++i) {
    const MoneyReconciliation& line = reconciliation.money[i];
    // Only the version 2 amount is named; the version 4 side shows through the count of
    // differences at the end of the line.
    money += (i == 0 ? " " : ", ") + line.what + " " + PenceToText(line.version2Pence);
    if (!line.balances()) ++moneyDifferences;
  }
  money += moneyDifferences == 0 ? ", all in version 4"
                                 : "; " + std::to_string(moneyDifferences) + " not matched in version 4";
  std::vector<std::string> lines{tables, money};
  if (!reconciliation.skipped.empty()) lines.push_back("Reconciliation: " + skippedText(reconciliation.skipped));
  lines.push_back("Reconciliation report: " + reportPath);
  return lines;
}

// Line ends are written out as CR LF, so the text should be saved byte for byte; a stream in
// Windows text mode would add a second CR to each.
std::string ReportText(const Reconciliation& reconciliation, const std::string& heading) {
  std::ostringstream out;
  out << "Reconciliation of the conversion\r\n" << heading << "\r\n\r\n";
  // The number given is that of the warnings, which are printed in full at the end of the report.
  out << (reconciliation.balances() ? "Every row and every penny is accounted for.\r\n"
                                    : std::to_string(reconciliation.warnings.size()) +
                                          " differences are not explained: see the WARNING lines.\r\n");
  if (!reconciliation.skipped.empty()) out << "Tables " << skippedText(reconciliation.skipped) << ".\r\n";

  out << "\r\nTables\r\n";
  for (const TableReconciliation& table : reconciliation.tables) {
    out << "\r\n" << table.table << " (from " << table.source << ")" << (table.balances() ? "" : "  NOT BALANCED")
        << "\r\n";
    // The labels are padded to 24 so that the counts start in one column.
    out << "  " << padded("version 2 rows read", 24) << table.read << "\r\n";
    for (const PassedOver& passed : table.passedOver)
      out << "  " << padded("passed over", 24) << passed.rows << "  " << passed.reason << "\r\n";
    out << "  " << padded("records expected", 24) << table.expected << "\r\n";
    out << "  " << padded("records written", 24) << table.written << "\r\n";
    for (const std::string& note : table.notes) out << "  note: " << note << "\r\n";
  }

  out << "\r\nMoney (version 2 rows selected beside the version 4 entries)\r\n";
  // Version 2 stands left and version 4 right, followed by the entries it was matched against.
  for (const MoneyReconciliation& money : reconciliation.money)
    out << "  " << padded(money.what, 22) << padded(PenceToText(money.version2Pence), 16) << PenceToText(money.version4Pence)
        << " in " << money.against << (money.balances() ? "" : "  NOT BALANCED") << "\r\n";

  if (!reconciliation.notConverted.empty()) {
    out << "\r\nNot converted\r\n";
    for (const std::string& table : reconciliation.notConverted) out << "  " << table << "\r\n";
  }
  if (!reconciliation.warnings.empty()) {
    out << "\r\n";
    for (const std::string& warning : reconciliation.warnings) out << warning << "\r\n";
  }
  return out.str();
}

// Opens with the same title and heading as ReportText, so both kinds of report start alike.
std::string FailedReportText(const std::string& cause, const std::string& heading) {
  return "Reconciliation of the conversion\r\n" + heading + "\r\n\r\nThe reconciliation could not be completed: " +
         cause + "\r\nThe converted data has not been checked.\r\n";
}

std::string SummaryJson(const Reconciliation& reconciliation, const std::string& reportPath,
                        const std::string& outcome) {
  std::ostringstream out;
  // "reconciled" tells that the check ran to its end, "balanced" what it found. A reader needs
  // both: FailedSummaryJson sets both to false.
  out << "{\"reconciled\":true,\"balanced\":" << (reconciliation.balances() ? "true" : "false")
      << ",\"outcome\":" << jsonText(outcome) << ",\"stepWarnings\":" << reconciliation.stepWarnings
      << ",\"tables\":[";
  for (std::size_t i = 0; i < reconciliation.tables.size(); ++i) {
    const TableReconciliation& table = reconciliation.tables[i];
    // A comma goes before each element but the first, which keeps an empty list as [] and leaves
    // no comma at the end.
    out << (i ? "," : "") << "{\"table\":" << jsonText(table.table) << ",\"read\":" << table.read
        << ",\"expected\":" << table.expected << ",\"written\":" << table.written
        << ",\"passedOver\":" << passedOverRows(table) << "}";
  }
  out << "],\"money\":[";
  for (std::size_t i = 0; i < reconciliation.money.size(); ++i) {
    const MoneyReconciliation& money = reconciliation.money[i];
    // The amounts are written as JSON numbers, without quotes, so PenceToText must give plain
    // digits with a decimal point and no currency sign or thousands separator.
    out << (i ? "," : "") << "{\"what\":" << jsonText(money.what)
        << ",\"version2\":" << PenceToText(money.version2Pence) << ",\"version4\":" << PenceToText(money.version4Pence)
        << "}";
  }
  out << "],\"notConverted\":[";
  for (std::size_t i = 0; i < reconciliation.notConverted.size(); ++i)
    out << (i ? "," : "") << jsonText(reconciliation.notConverted[i]);
  out << "],\"skipped\":[";
  for (std::size_t i = 0; i < reconciliation.skipped.size(); ++i)
    out << (i ? "," : "") << jsonText(reconciliation.skipped[i]);
  out << "],\"warnings\":[";
  for (std::size_t i = 0; i < reconciliation.warnings.size(); ++i)
    out << (i ? "," : "") << jsonText(reconciliation.warnings[i]);
  out << "],\"report\":" << jsonText(reportPath) << "}";
  return out.str();
}

// "report" is left out altogether when there is no path, rather than given as null. The cause goes
// through jsonText because it may hold quotes or line breaks.
std::string FailedSummaryJson(const std::string& cause, const std::optional<std::string>& reportPath) {
  return "{\"reconciled\":false,\"balanced\":false,\"outcome\":" +
         jsonText(OutcomeName(RunOutcome::CheckNotCompleted)) + ",\"error\":" + jsonText(cause) +
         (reportPath ? ",\"report\":" + jsonText(*reportPath) : std::string()) + "}";
}

}  // namespace dorven::app
