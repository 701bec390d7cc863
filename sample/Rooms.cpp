/*
 * Derives each room's id, flat and room number from one running index, and draws the descriptive
 * fields at random. Because the id depends on the index alone, a resident can be given a room
 * through roomId without the room table being read.
 */
#include "sample/Rooms.h"

#include <cstdio>

#include "sample/SampleTexts.h"

namespace dorven::sample {

namespace {

constexpr int kRoomsPerFlat = 6;
// Together these make 240 rooms to a building.
constexpr int kFlatsPerBuilding = 40;

}  // namespace

// Index 500 gives building 500 / 240 = 2, flat 83 % 40 + 1 = 4 and room 500 % 6 + 1 = 3, so
// "B0003F04R3".
std::string roomId(int index) {
  const int building = index / (kRoomsPerFlat * kFlatsPerBuilding);
  const int flat = index / kRoomsPerFlat % kFlatsPerBuilding + 1;
  const int room = index % kRoomsPerFlat + 1;
  char id[32];
  // The widths are minimums: from building 10000 on the id gains a digit and byte order no longer
  // follows index order.
  std::snprintf(id, sizeof id, "B%04dF%02dR%d", building + 1, flat, room);
  return id;
}

void appendRooms(OldTable& rooms, int count, SampleRandom& random) {
  using engine::Value;
  // This record comes on top of `count`, so an unkeyed table holds count + 1 records.
  if (!rooms.header().keyed()) {
    std::vector<Value> noId = rooms.blankRecord();
    rooms.set(noId, "SITE", texts::kSites.front());
    rooms.set(noId, "UNIT_NOTES", std::string("Entered by mistake - no room"));
    rooms.append(std::move(noId));
  }
  for (int i = 0; i < count; ++i) {
    // Must stay the same formula as in roomId, or FLAT_NO would contradict the id.
    const int flat = i / kRoomsPerFlat % kFlatsPerBuilding + 1;
    std::vector<Value> r = rooms.blankRecord();
    auto set = [&](const char* field, Value value) { rooms.set(r, field, std::move(value)); };
    // Empty text leaves the field null instead of storing an empty string.
    auto maybe = [&](const char* field, const std::string& text) {
      if (!text.empty()) set(field, text);
    };
    set("UNIT_ID", roomId(i));
    maybe("SITE", random.oneIn(40) ? std::string() : random.pick(texts::kSites));
    maybe("BLDG_NAME", random.oneIn(40) ? std::string() : random.pick(texts::kBuildings));
    set("FLAT_NO", std::to_string(flat));
    set("ROOM_NO", std::to_string(i % kRoomsPerFlat + 1) + (random.oneIn(20) ? "a" : ""));
    maybe("UNIT_TYPE", random.oneIn(30) ? std::string() : random.pick(texts::kUnitTypes));
    if (random.percent(60)) set("TEL_NO", texts::numbered("01223 ", random.between(300000, 799999)));
    if (random.oneIn(5)) set("UNIT_NOTES", random.pick(texts::kNotes));
    if (random.oneIn(8)) set("SPARE1", texts::numbered("Meter ", random.between(10000, 99999)));
    set("FLOORNO", random.oneIn(10) ? std::string("G") : std::to_string(flat / 10));
    if (random.oneIn(6)) set("UNIT_REPORTNOTES", random.pick(texts::kNotes).substr(0, 45));
    maybe("Furniture", random.pick(texts::kConditions));
    maybe("Decoration", random.pick(texts::kConditions));
    maybe("Repair", random.pick(texts::kConditions));
    maybe("Kitchen", random.oneIn(3) ? std::string("Shared") : random.pick(texts::kConditions));
    maybe("Bathroom", random.oneIn(3) ? std::string("En-suite") : random.pick(texts::kConditions));
    set("DoorKeyNo", texts::numbered("K", random.between(100, 99999)));
    // 250 to 900 pounds in steps of 5, the range of the usual monthly rents, but drawn
    // independently of any resident's rent.
    if (!random.oneIn(10)) set("StdRentpm", random.between(50, 180) * 5.0);
    rooms.append(std::move(r));
  }
}

}  // namespace dorven::sample
