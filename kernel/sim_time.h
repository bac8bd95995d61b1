// Simulation time: an unsigned count of femtoseconds; all ones is the end of
// time.
#pragma once

#include <cstdint>

using sim_time = uint64_t;
inline constexpr sim_time kEndOfTime = ~sim_time(0);
