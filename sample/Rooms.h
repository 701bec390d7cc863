#pragma once
// The rooms of a sample folder. Room ids have one fixed width, so their order
// as bytes is the order in which they are written.

#include <string>

#include "sample/OldTable.h"
#include "sample/SampleRandom.h"

namespace dorven::sample {

std::string roomId(int index);

// Appends `count` rooms; an unkeyed table also gets one room without an id.
void appendRooms(OldTable& rooms, int count, SampleRandom& random);

}  // namespace dorven::sample
