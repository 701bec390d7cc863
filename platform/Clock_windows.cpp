/*
 * Serves local date and time from one GetLocalTime reading, through one shared clock object.
 */
#include "platform/Clock.h"

#include <windows.h>

namespace dorven::platform {

namespace {

class SystemClock final : public Clock {
 public:
  LocalDateTime now() const override {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    // SYSTEMTIME already holds the full year and months from 1.
    return {{local.wYear, local.wMonth, local.wDay}, {local.wHour, local.wMinute, local.wSecond}};
  }
};

}  // namespace

const Clock& systemClock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace dorven::platform
