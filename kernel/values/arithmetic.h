// The arithmetic operations that compiled code calls in the kernel (code
// imports 19 to 23): INTEGER is 32-bit, REAL single precision, TIME a
// sim_time passed by address.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"

#define ORV_ARITHMETIC extern "C" ORV_SERVICE

// time * real and time / real: the time passes through single precision.
// A result that is not a finite count of 0 to 2^64 - 1 femtoseconds, and a
// division by 0.0, halt the simulation and store 0.
ORV_ARITHMETIC void time_times_real(sim_time* result, const sim_time* time, float factor);
ORV_ARITHMETIC void time_div_real(sim_time* result, const sim_time* time, float divisor);
// Truncated unsigned quotient; a zero divisor halts the simulation and gives 0.
ORV_ARITHMETIC sim_time time_div_time(const sim_time* dividend, const sim_time* divisor);
// 32-bit wrap-around; a negative exponent gives 0.
ORV_ARITHMETIC int32_t int_power(int32_t base, int32_t exponent);
ORV_ARITHMETIC float real_power(float base, int32_t exponent);
