#pragma once
// The ledger rows of a sample folder, resident by resident: rent charges,
// payments, refunds and other charges over the resident's stay, with the odd
// rows real ledgers have (no date, a date before 1900, no narrative, amounts
// of nothing or less than a penny, a resident key that names nobody).

#include <cstdint>

#include "sample/OldTable.h"
#include "sample/Residents.h"
#include "sample/SampleRandom.h"

namespace dorven::sample {

class LedgerWriter {
 public:
  // `nobody` is a resident key that no resident has.
  LedgerWriter(OldTable& ledger, std::int64_t nobody) : ledger_(ledger), nobody_(nobody) {}

  // Appends about 20 rows for the resident.
  void appendRowsFor(const Resident& resident, SampleRandom& random);

  std::uint64_t rows() const { return static_cast<std::uint64_t>(nextKey_ - 1); }

 private:
  void appendRow(std::int64_t residentKey, const Resident& resident, std::int64_t day, SampleRandom& random);

  OldTable& ledger_;
  std::int64_t nobody_;
  std::int64_t nextKey_ = 1;
};

}  // namespace dorven::sample
