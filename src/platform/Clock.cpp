#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace halvyn {

uint64_t TickCountMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double NowDateTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  // timegm reads the local broken-down time as if it were UTC, which gives the
  // local calendar day and time of day as a plain count of seconds.
  const std::time_t localSeconds = timegm(&local);
  const double unixDays = (static_cast<double>(localSeconds) + (ms % 1000) / 1000.0) / 86400.0;
  constexpr double DaysFrom1899To1970 = 25569.0;
  return DaysFrom1899To1970 + unixDays;
}

namespace {
std::function<double()>& ViewClockOverride() {
  static std::function<double()> clock;
  return clock;
}
} // namespace

double ViewClock() { return ViewClockOverride() ? ViewClockOverride()() : NowDateTime(); }

void SetViewClock(std::function<double()> clock) { ViewClockOverride() = std::move(clock); }

} // namespace halvyn
