#pragma once
// How a run that went through every step ends. Success means balanced: the
// run's own check found every row and every penny, and any archiving asked
// for stands. Otherwise the run ends with a message saying what is wrong and
// where the report is, and the target gets no conversion mark.
//
// What counts as a difference: a count or a sum of money the reconciliation
// finds unbalanced, i.e. each of its WARNING findings (Reconciliation::
// warnings). A WARNING line a step writes about a single value of the data (a
// charge without a standard charge, a ledger row or item that did not
// convert, an index that could not be kept) is no difference by itself; it is
// counted in the summary, and where it lost rows or money the reconciliation
// finds that loss as well.

#include <optional>
#include <string>

#include "app/Reconciliation.h"

namespace dorven::app {

enum class RunOutcome {
  Balanced,           // everything accounted for: "Finished converting." and the mark
  Differences,        // the reconciliation found what it cannot explain
  CheckNotCompleted,  // the reconciliation failed before it was complete
  ArchivingUndone,    // the archiving asked for was undone; no resident was archived
};

// The end of a run after its last step.
struct RunEnd {
  RunOutcome outcome = RunOutcome::Balanced;
  std::string cause;       // CheckNotCompleted: why the check failed
  bool reportWritten = false;
};

// The outcome of a run whose reconciliation is `reconciliation` (nullopt when
// it could not be completed) and whose requested archiving was undone or not.
// A check that could not be completed comes first, then differences, then
// undone archiving.
RunOutcome OutcomeOf(const std::optional<Reconciliation>& reconciliation, bool archivingUndone);

// What the user is told at the end, naming the report at reportPath (as the
// view shows paths) when it was written.
std::string OutcomeMessage(const RunEnd& end, const std::string& reportPath);

// The outcome as the JSON summary names it: "balanced", "differences",
// "checkNotCompleted", "archivingUndone".
const char* OutcomeName(RunOutcome outcome);

}  // namespace dorven::app
