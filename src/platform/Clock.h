// Time sources: a millisecond tick count for seeds and durations, and the
// local wall-clock date-time in the stored form (days since 30 December 1899,
// the fraction being the local time of day).
#pragma once

#include <cstdint>

namespace halvyn {

// Milliseconds of a monotonic clock; only differences and seeds use it.
uint64_t TickCountMs();

// The current local date and time as days since 30 December 1899.
double NowDateTime();

} // namespace halvyn
