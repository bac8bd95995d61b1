/*
 * Checks how source text becomes display lines, how a stop position splits into file and line
 * number, and how breakpoint marks are kept per file and line.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "gui/model/source_text.h"

namespace {

TEST(SourceText, TabsBecomeEightBlanksAndLineEndsGo) {
    std::istringstream in("a\tb\r\n\tx\n\nlast");
    // Each tab gives a fixed eight blanks, not padding to a column: the one after "a" does too.
    EXPECT_EQ(read_source_lines(in),
              (std::vector<std::string>{"a        b", "        x", "", "last"}));
}

struct StopCase {
    const char* text;
    std::optional<SourcePosition> position;
};

class StopPositions : public testing::TestWithParam<StopCase> {};

TEST_P(StopPositions, SplitAtTheLastBlank) {
    EXPECT_EQ(parse_stop_position(GetParam().text), GetParam().position);
}

// Only the last blank splits, so "/my dir/top.vhd 0" keeps its path whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopPositions,
    testing::Values(StopCase{"counter.vhd 12", SourcePosition{"counter.vhd", 12}},
                    StopCase{"/my dir/top.vhd 0", SourcePosition{"/my dir/top.vhd", 0}},
                    StopCase{"nospace", std::nullopt}, StopCase{"file 12x", std::nullopt},
                    StopCase{"file ", std::nullopt}));

TEST(BreakpointMarks, SetTwiceKeepsOneAndClears) {
    BreakpointMarks marks;
    marks.set({"a.vhd", 3}, true);
    marks.set({"a.vhd", 3}, true);
    marks.set({"a.vhd", 7}, true);
    marks.set({"b.vhd", 3}, true);
    EXPECT_EQ(marks.lines_of("a.vhd"), (std::vector<int>{7, 3}));
    marks.set({"a.vhd", 3}, false);
    EXPECT_FALSE(marks.has({"a.vhd", 3}));
    EXPECT_TRUE(marks.has({"b.vhd", 3}));
    EXPECT_EQ(marks.lines_of("a.vhd"), (std::vector<int>{7}));
}

}  // namespace
