/*
 * Checks the conversion between sim_time and text in both directions. Each test walks a table and
 * names the failing entry through SCOPED_TRACE. The parsing tests first clear the shared output
 * buffer and set the time to 99, so that an old message or an untouched result is not taken for a
 * new one.
 */
#include <gtest/gtest.h>

#include "kernel/runtime.h"
#include "test_front_end.h"

namespace {

// The digits argument is the number of places after the point before trailing zeros are dropped:
// 1500 with 6 gives 0.0015. The text from time_to_text is on the heap and the caller frees it.
TEST(TimeText, ExactDecimalWithThePointFromTheRight) {
    struct {
        sim_time time;
        int digits;
        const char* text;
    } cases[] = {
        {0, 6, "0"},
        {0, 0, "0"},
        {1500, 6, "0.0015"},
        {2000000, 6, "2"},
        {123456789, 6, "123.456789"},
        {1, 6, "0.000001"},
        {10, 0, "10"},
        {kEndOfTime, 0, "18446744073709551615"},
        {kEndOfTime, 6, "18446744073709.551615"},
        {kEndOfTime, 25, "0.0000018446744073709551615"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(time_text(c.time, c.digits), c.text);
        char* heap = time_to_text(c.time, c.digits);
        EXPECT_STREQ(heap, c.text);
        free(heap);
    }
}

// 6 hr would be 21.6e18 fs, above the 64-bit maximum of about 18.4e18, so it saturates; 1 hr,
// 3.6e18, still fits.
TEST(ParseTime, NumbersAndUnits) {
    struct {
        const char* text;
        sim_time fs;
    } cases[] = {
        {"10ns", 10000000},
        {"1.5 us", 1500000000},
        {"25", 25},
        {"2 min", 120000000000000000ull},
        {"1 hr", 3600000000000000000ull},
        {"3 sec", 3000000000000000ull},
        {"7ms", 7000000000000ull},
        {"4 ps", 4000},
        {"  12 fs trailing words", 12},
        {"0.3ns", 300000},  // decimal fractions are exact
        {".5ns", 500000},
        {"1e3ps", 1000000},
        {"1.5fs", 1},  // truncated toward zero
        {"4294967297", 4294967297ull},
        {"6 hr", kEndOfTime},  // beyond the end of time saturates
        {"1e30", kEndOfTime},
        {"-5ns", 0},  // negative times read as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test_front_end().reset();
        sim_time t = 99;
        EXPECT_TRUE(parse_time(c.text, &t));
        EXPECT_EQ(t, c.fs);
        EXPECT_EQ(test_front_end().output, "");
    }
}

// Units match as whole words and by case: ns is known, NS and nsec are not.
TEST(ParseTime, UnknownUnitReportsAndGivesZero) {
    for (const char* text : {"3 NS", "3NS", "5 nsec", "1 s"}) {
        SCOPED_TRACE(text);
        test_front_end().reset();
        sim_time t = 99;
        EXPECT_FALSE(parse_time(text, &t));
        EXPECT_EQ(t, 0u);
        EXPECT_EQ(test_front_end().output, "Error Unknown unit.\n");
    }
}

TEST(ParseTime, NoNumberLeavesTheTimeAlone) {
    for (const char* text : {"", "   ", "abc", "ns", "-", "."}) {
        SCOPED_TRACE(text);
        test_front_end().reset();
        sim_time t = 99;
        EXPECT_FALSE(parse_time(text, &t));
        EXPECT_EQ(t, 99u);
        EXPECT_EQ(test_front_end().output, "");
    }
}

}  // namespace
