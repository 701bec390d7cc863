/*
 * Reads the host's time once and splits it into local date and time of day, behind one shared
 * clock object.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace dorven::platform {

namespace {

class SystemClock final : public Clock {
 public:
  LocalDateTime now() const override {
    std::time_t seconds = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr)
      throw std::runtime_error("the local time cannot be read from the system clock");
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January 2024.
    return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
            {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)}};
  }
};

}  // namespace

const Clock& systemClock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace dorven::platform
