// Colour fixing of pictures and the time dialog's number and unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/model/time_value.h"
#include "gui/model/xpm_colours.h"

namespace {

struct XpmCase {
    std::string colour_line;
    RgbColour grey;
    std::string fixed;
};

class XpmColours : public testing::TestWithParam<XpmCase> {};

TEST_P(XpmColours, ReplacesOnlyTheGrey) {
    std::vector<std::string> xpm{"2 1 2 1", GetParam().colour_line, ". c #000000", "#."};
    fix_xpm_colours(xpm, GetParam().grey);
    EXPECT_EQ(xpm[1], GetParam().fixed);
    EXPECT_EQ(xpm[2], ". c #000000");
    EXPECT_EQ(xpm[3], "#.");
}

// The grey is recognised in upper or lower case and replaced in lower case. A colour one step away
// keeps even its capitals, and a line too short to hold a colour is left alone.
INSTANTIATE_TEST_SUITE_P(
    Lines, XpmColours,
    testing::Values(XpmCase{"# c #C0C0C0", kGuiGrey, "# c #c0c0c0"},
                    XpmCase{"# c #c0c0c0", kGuiGrey, "# c #c0c0c0"},
                    XpmCase{"# c #C0C0C0", RgbColour{0xd6, 0xd6, 0xd6}, "# c #d6d6d6"},
                    XpmCase{"# c #C0C0C1", kGuiGrey, "# c #C0C0C1"},
                    XpmCase{"# c None", kGuiGrey, "# c None"}, XpmCase{"#", kGuiGrey, "#"}));

TEST(XpmColours, OnlyColourLinesAndBadHeadersAreLeftAlone) {
    // The header announces one colour, so the third line belongs to the pixels and stays, although
    // it looks like a colour line.
    std::vector<std::string> pixels{"1 1 1 1", "x c #000000", "# c #C0C0C0"};
    fix_xpm_colours(pixels, kGuiGrey);
    EXPECT_EQ(pixels[2], "# c #C0C0C0");
    // Without a readable header the number of colour lines is unknown, and nothing is changed.
    std::vector<std::string> bad{"junk", "# c #C0C0C0"};
    fix_xpm_colours(bad, kGuiGrey);
    EXPECT_EQ(bad[1], "# c #C0C0C0");
    // Five colours are announced but only one line follows; it is fixed, and the work must stop at
    // the end of the vector.
    std::vector<std::string> short_picture{"1 1 5 1", "# c #C0C0C0"};
    fix_xpm_colours(short_picture, kGuiGrey);
    EXPECT_EQ(short_picture[1], "# c #c0c0c0");
}

struct TimeCase {
    uint64_t femtoseconds;
    std::string number;
    std::string unit;
};

class TimeValue : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeValue, SplitsByTrailingZeros) {
    TimeValueText text = split_time_value(GetParam().femtoseconds);
    EXPECT_EQ(text.number, GetParam().number);
    EXPECT_EQ(text.unit, GetParam().unit);
}

// Each group of three trailing zeros moves the value up one unit: 1'500'000 fs becomes 1500 ps and
// stops there, since 1500 is not a multiple of 1000. Zero stays in fs although it could be divided
// without end. Seconds are the largest unit, so the last case keeps its zeros as 3000.
INSTANTIATE_TEST_SUITE_P(Times, TimeValue,
                         testing::Values(TimeCase{100'000'000, "100", "ns"},
                                         TimeCase{1'500'000, "1500", "ps"}, TimeCase{0, "0", "fs"},
                                         TimeCase{999, "999", "fs"}, TimeCase{1'000, "1", "ps"},
                                         TimeCase{1'000'000'000, "1", "us"},
                                         TimeCase{5'000'000'000'000, "5", "ms"},
                                         TimeCase{2'000'000'000'000'000, "2", "sec"},
                                         TimeCase{3'000'000'000'000'000'000ull, "3000", "sec"}));

}  // namespace
