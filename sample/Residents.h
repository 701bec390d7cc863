#pragma once
// The residents of a sample folder: what the other tables need to know of each
// (key, room, dates, rent) and the writing of the resident record itself.

#include <cstdint>
#include <optional>
#include <string>

#include "sample/OldTable.h"
#include "sample/SampleRandom.h"

namespace dorven::sample {

struct Resident {
  std::int64_t key = 0;
  bool archived = false;             // left long ago and moved to ARCRES01
  std::string unitId;
  std::int64_t dateIn = 0;
  std::optional<std::int64_t> dateOut;  // none: no departure date entered
  std::optional<bool> perNight;
  double rent = 0;                   // a month's rent, or a night's for per-night residents
  std::string howPay;
};

// Draws a resident; `roomIdOf` gives the room of an index below `rooms`.
Resident drawResident(SampleRandom& random, std::int64_t key, bool archived, int rooms);

// Appends the resident's record to APPRES or ARCRES01, drawing the fields the
// other tables do not need.
void appendResident(OldTable& table, const Resident& resident, SampleRandom& random);

}  // namespace dorven::sample
