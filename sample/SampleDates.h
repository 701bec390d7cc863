#pragma once
// Dates of the sample as the engine stores them (day 1 = 1 January of year 1).

#include <cstdint>

#include "engine/Codec.h"

namespace dorven::sample {

inline std::int64_t dayOf(int year, int month, int day) {
  return engine::codec::dayNumberFromCivil({year, month, day});
}

// The day the sample data was last worked on: everything before it has happened.
inline std::int64_t asOfDay() { return dayOf(2016, 3, 31); }

}  // namespace dorven::sample
