#pragma once
// Today's date and the current time of day on the host's local clock. Callers
// take a Clock& so that tests can stand a fixed moment in for the real one.

namespace dorven::platform {

struct CalendarDate {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

struct TimeOfDay {
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 59 (a leap second reads as 59)
};

// One reading of the clock, so that date and time never straddle midnight.
struct LocalDateTime {
  CalendarDate date;
  TimeOfDay time;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime now() const = 0;
};

// The host's real clock in local time.
const Clock& systemClock();

}  // namespace dorven::platform
