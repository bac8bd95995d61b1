// Exponentiation and the TIME arithmetic with reals and times.
#include "kernel/values/arithmetic.h"

#include <cmath>
#include <string>

#include "kernel/reports.h"

namespace {

// 2^64 as a double: the first value a sim_time cannot hold.
constexpr double kTimeLimit = 18446744073709551616.0;

void time_error(sim_time* result, const char* what) {
    *result = 0;
    halt_with_message(std::string("S0012 : Simulation halted: ") + what);
}

// Stores a single-precision femtosecond count, truncated toward zero.
void store_time(sim_time* result, float value) {
    if (!std::isfinite(value) || value <= -1.0f || double(value) >= kTimeLimit) {
        time_error(result, "Time value out of range");
        return;
    }
    *result = value < 0 ? 0 : static_cast<sim_time>(value);
}

}  // namespace

ORV_ARITHMETIC void time_times_real(sim_time* result, const sim_time* time, float factor) {
    // The product of two single-precision numbers is exact in double, so
    // the one rounding to single precision is that of the operation.
    store_time(result, static_cast<float>(double(static_cast<float>(*time)) * double(factor)));
}

ORV_ARITHMETIC void time_div_real(sim_time* result, const sim_time* time, float divisor) {
    if (divisor == 0.0f) {
        time_error(result, "Time divided by zero");
        return;
    }
    store_time(result, static_cast<float>(double(static_cast<float>(*time)) / double(divisor)));
}

ORV_ARITHMETIC sim_time time_div_time(const sim_time* dividend, const sim_time* divisor) {
    if (*divisor == 0) {
        sim_time zero;
        time_error(&zero, "Time divided by zero");
        return zero;
    }
    return *dividend / *divisor;
}

ORV_ARITHMETIC int32_t int_power(int32_t base, int32_t exponent) {
    if (exponent < 0) return 0;
    // Square and multiply modulo 2^32: the same as multiplying the base
    // `exponent` times with wrap-around.
    uint32_t result = 1;
    uint32_t square = static_cast<uint32_t>(base);
    for (uint32_t e = static_cast<uint32_t>(exponent); e; e >>= 1) {
        if (e & 1) result *= square;
        square *= square;
    }
    return static_cast<int32_t>(result);
}

ORV_ARITHMETIC float real_power(float base, int32_t exponent) {
    if (base == 0.0f && exponent > 0) return 0.0f;
    long double b = base;
    long double result = 1.0L;
    uint32_t e = static_cast<uint32_t>(exponent);
    if (exponent < 0) {
        b = 1.0L / b;
        e = 0u - e;
    }
    for (; e; e >>= 1) {
        if (e & 1) result *= b;
        b *= b;
    }
    return static_cast<float>(static_cast<double>(result));
}
