#pragma once
// The words sample records are made of, in code page 1252, written as real
// data has them: mixed case, full stops, blanks at either end, accents, and
// now and then nothing at all.

#include <string>
#include <vector>

namespace dorven::sample::texts {

extern const std::vector<std::string> kTitles;
extern const std::vector<std::string> kChristianNames;
extern const std::vector<std::string> kSurnames;
extern const std::vector<std::string> kSexes;
extern const std::vector<std::string> kCategories;
extern const std::vector<std::string> kDepartments;
extern const std::vector<std::string> kHowPay;
extern const std::vector<std::string> kStaffGroups;
extern const std::vector<std::string> kTenancyAgreements;
extern const std::vector<std::string> kEmployers;
extern const std::vector<std::string> kSites;
extern const std::vector<std::string> kBuildings;
extern const std::vector<std::string> kUnitTypes;
extern const std::vector<std::string> kConditions;
extern const std::vector<std::string> kStreets;
extern const std::vector<std::string> kTowns;
extern const std::vector<std::string> kBanks;
extern const std::vector<std::string> kPaymentNarratives;
extern const std::vector<std::string> kOtherCharges;
extern const std::vector<std::string> kNotes;
extern const std::vector<std::string> kInventoryItems;

// The prefix followed by the number in decimal ("P" and 1234 give "P1234").
inline std::string numbered(std::string prefix, int number) { return prefix += std::to_string(number); }

}  // namespace dorven::sample::texts
