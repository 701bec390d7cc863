/*
 * Ranks how a run ended into one outcome, then words that outcome as a sentence for the user and
 * as a fixed name for the JSON summary.
 */
#include "app/RunOutcome.h"

namespace dorven::app {

RunOutcome OutcomeOf(const std::optional<Reconciliation>& reconciliation, bool archivingUndone) {
  // Must come first: the next line dereferences the optional.
  if (!reconciliation) return RunOutcome::CheckNotCompleted;
  if (!reconciliation->balances()) return RunOutcome::Differences;
  // Reached only when the check balances, so differences hide an undone archiving.
  if (archivingUndone) return RunOutcome::ArchivingUndone;
  return RunOutcome::Balanced;
}

std::string OutcomeMessage(const RunEnd& end, const std::string& reportPath) {
  const std::string report = end.reportWritten ? "see " + reportPath : "no report could be written";
  switch (end.outcome) {
    // Leaves out the report, even when it could not be written.
    case RunOutcome::Balanced: return "Finished converting.";
    case RunOutcome::Differences: return "Converted, but the check found differences: " + report;
    case RunOutcome::CheckNotCompleted:
      return "Converted, but the check could not be completed: " + end.cause + "; " + report;
    case RunOutcome::ArchivingUndone:
      return "Converted, but the archiving was undone and no resident was archived: " + report;
  }
  return {};
}

// Returns string literals, so the caller never frees the result.
const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Balanced: return "balanced";
    case RunOutcome::Differences: return "differences";
    case RunOutcome::CheckNotCompleted: return "checkNotCompleted";
    case RunOutcome::ArchivingUndone: return "archivingUndone";
  }
  return "";
}

}  // namespace dorven::app
