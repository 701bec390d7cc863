#pragma once
// For tests: the promise about the user's old folder. After any run, whole,
// failed or killed (once recovered as a run's start recovers it), every table
// of the pristine folder opens and holds its records and values; the only
// changes allowed are the ones a run makes on purpose: the ledger's added CTax
// and Misc columns (blank), its Reskeyno widened to a long integer, a blank
// CTaxExempt column on residents and archive tables, and archived residents
// moved whole from APPRES into ARCRESnn tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ui/cli/testing/ProgramRun.h"

namespace dorven::ui::testing {

inline bool isResidentsTable(const std::string& name) {
  return upperCase(name) == "APPRES.DB" || upperCase(name).starts_with("ARCRES");
}

// The columns a run may add to an old table.
inline std::set<std::string> addableColumns(const std::string& name) {
  if (upperCase(name) == "APPACC.DB") return {"CTax", "Misc"};
  if (isResidentsTable(name)) return {"CTaxExempt"};
  return {};
}

// The records of `after` cut to the pristine columns, once its layout is
// checked against `before`: the same fields first, then only addable ones,
// blank in every record.
inline std::vector<std::vector<std::string>> checkedRecords(const std::string& name, const TableImage& before,
                                                     const TableImage& after) {
  const std::size_t kept = before.fieldNames.size();
  EXPECT_GE(after.fieldNames.size(), kept) << name;
  if (after.fieldNames.size() < kept) return {};
  for (std::size_t i = 0; i < kept; ++i) {
    if (upperCase(name) == "APPACC.DB" && before.fieldNames[i] == "Reskeyno")
      EXPECT_TRUE(after.fieldLines[i] == before.fieldLines[i] || after.fieldLines[i] == "\"Reskeyno\" I 0x04 4")
          << name << ": " << after.fieldLines[i];
    else
      EXPECT_EQ(after.fieldLines[i], before.fieldLines[i]) << name;
  }
  const std::set<std::string> addable = addableColumns(name);
  for (std::size_t i = kept; i < after.fieldNames.size(); ++i)
    EXPECT_TRUE(addable.contains(after.fieldNames[i])) << name << " gained " << after.fieldNames[i];
  std::vector<std::vector<std::string>> records;
  for (const auto& record : after.records) {
    for (std::size_t i = kept; i < record.size(); ++i)
      EXPECT_EQ(record[i], "") << name << " added " << after.fieldNames[i] << " with a value";
    records.emplace_back(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(std::min(kept, record.size())));
  }
  return records;
}

using RecordBag = std::multiset<std::vector<std::string>>;

// Every pristine table opens in `after` with its records and values, allowing
// only what a run changes on purpose; the residents of APPRES and the archive
// tables together are the pristine ones, each exactly once.
// `spoiled`: tables the test damaged or removed itself, left out.
inline void expectOldDataWhole(const fs::path& pristine, const fs::path& after, const std::string& context,
                               const std::set<std::string>& spoiled = {}) {
  SCOPED_TRACE(context);
  RecordBag residentsBefore;
  RecordBag residentsAfter;
  for (const std::string& name : tableNames(pristine)) {
    if (spoiled.contains(name)) continue;
    const TableImage before = readTable(pristine / name);
    TableImage now;
    try {
      now = readTable(after / name);
    } catch (const std::exception& error) {
      ADD_FAILURE() << name << " does not open: " << error.what();
      continue;
    }
    const auto records = checkedRecords(name, before, now);
    if (isResidentsTable(name)) {
      residentsBefore.insert(before.records.begin(), before.records.end());
      residentsAfter.insert(records.begin(), records.end());
      const RecordBag pristineRecords(before.records.begin(), before.records.end());
      const RecordBag nowRecords(records.begin(), records.end());
      // Residents only leave APPRES, and only join the archive tables.
      if (upperCase(name) == "APPRES.DB")
        EXPECT_TRUE(std::includes(pristineRecords.begin(), pristineRecords.end(), nowRecords.begin(), nowRecords.end()))
            << name << " holds a resident it did not hold";
      else
        EXPECT_TRUE(std::includes(nowRecords.begin(), nowRecords.end(), pristineRecords.begin(), pristineRecords.end()))
            << name << " lost an archived resident";
    } else {
      EXPECT_EQ(records, before.records) << name;
    }
  }
  for (const std::string& name : tableNames(after)) {
    if (fs::exists(pristine / name) || spoiled.contains(name)) continue;
    ASSERT_TRUE(upperCase(name).starts_with("ARCRES")) << "a new table " << name << " in the old folder";
    // A created archive table has the residents' fields, perhaps with CTaxExempt added.
    const std::size_t residentFields = readTable(pristine / "APPRES.DB").fieldNames.size();
    for (const auto& record : readTable(after / name).records)
      residentsAfter.emplace(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(std::min(residentFields, record.size())));
  }
  EXPECT_EQ(residentsAfter, residentsBefore) << "every resident exactly once across APPRES and the archives";
}

}  // namespace dorven::ui::testing
