/*
 * Divides by 1000 as long as nothing is lost: 1500000 becomes 1500 ps.
 */
#include "gui/model/time_value.h"

#include <array>

TimeValueText split_time_value(uint64_t femtoseconds) {
    static constexpr std::array<const char*, 6> kUnits{"fs", "ps", "ns", "us", "ms", "sec"};
    size_t unit = 0;
    // Zero always divides evenly and would climb to sec.
    if (femtoseconds != 0) {
        while (unit + 1 < kUnits.size() && femtoseconds % 1000 == 0) {
            femtoseconds /= 1000;
            ++unit;
        }
    }
    return {std::to_string(femtoseconds), kUnits[unit]};
}
