#pragma once
// The four tables that hang off a resident (next of kin, previous address,
// forwarding address, bank) and the five tables the conversion copies whole.

#include "sample/OldTable.h"
#include "sample/Residents.h"
#include "sample/SampleRandom.h"

namespace dorven::sample {

struct SideTables {
  OldTable& nextOfKin;
  OldTable& cameFrom;
  OldTable& forwarding;
  OldTable& bank;
};

// Appends the resident's side records, those of departed and archived residents included.
void appendSideRecords(SideTables& tables, const Resident& resident, SampleRandom& random);

// Side records for a key that names no resident, as deleted residents leave behind.
void appendOrphanSideRecords(SideTables& tables, std::int64_t nobody, SampleRandom& random);

// The waiting list, closed periods, room inventory, letters and users.
void appendWaitingList(OldTable& table, int residents, SampleRandom& random);
void appendClosedPeriods(OldTable& table, SampleRandom& random);
void appendInventory(OldTable& table, int rooms, SampleRandom& random);
void appendLetters(OldTable& table);
void appendUsers(OldTable& table);

}  // namespace dorven::sample
