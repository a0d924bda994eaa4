// Time sources: a millisecond tick count for seeds and durations, and the
// local wall-clock date-time in the stored form (days since 30 December 1899,
// the fraction being the local time of day).
#pragma once

#include <cstdint>
#include <functional>

namespace halvyn {

// Milliseconds of a monotonic clock; only differences and seeds use it.
uint64_t TickCountMs();

// The current local date and time as days since 30 December 1899.
double NowDateTime();

// The clock of the views' transitions: NowDateTime unless a test has set its
// own (a function answering days since 30 December 1899; empty restores it).
double ViewClock();
void SetViewClock(std::function<double()> clock);

} // namespace halvyn
