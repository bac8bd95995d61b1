// A time in femtoseconds as a number and a unit, for the time dialog.
#pragma once

#include <cstdint>
#include <string>

struct TimeValueText {
    std::string number;
    std::string unit;  // "fs", "ps", "ns", "us", "ms" or "sec"
};

// The unit follows the count of trailing decimal zeros: fs below 3, ps 3 to
// 5, ns 6 to 8, us 9 to 11, ms 12 to 14, sec from 15; 0 gives fs.
TimeValueText split_time_value(uint64_t femtoseconds);
