/*
 * Fills a line buffer by whole lines or by text with line ends, then reads it back by line number
 * to check the size limit, splitting, the current line and the longest length. Numbers start at 1
 * and count the lines still held, so dropping an old line renumbers the rest.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/model/text_lines.h"

namespace {

struct LimitCase {
    std::optional<size_t> limit;
    int appended;
    size_t kept;
    std::string first;
    std::string last;
};

class TextLinesLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(TextLinesLimit, KeepsTheNewestLines) {
    const LimitCase& c = GetParam();
    TextLines lines;
    lines.set_limit(c.limit);
    for (int i = 1; i <= c.appended; ++i) lines.append_line("line " + std::to_string(i));
    ASSERT_EQ(lines.size(), c.kept);
    EXPECT_EQ(lines.line(1).text, c.first);
    EXPECT_EQ(lines.line(lines.size()).text, c.last);
}

INSTANTIATE_TEST_SUITE_P(Limits, TextLinesLimit,
                         testing::Values(LimitCase{50, 51, 50, "line 2", "line 51"},
                                         LimitCase{50, 50, 50, "line 1", "line 50"},
                                         LimitCase{std::nullopt, 51, 51, "line 1", "line 51"},
                                         LimitCase{1, 3, 1, "line 3", "line 3"}));

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

class TextLinesSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(TextLinesSplit, EachLineEndStartsALine) {
    TextLines lines;
    lines.append_text(GetParam().text);
    std::vector<std::string> got;
    for (size_t n = 1; n <= lines.size(); ++n) got.push_back(lines.line(n).text);
    EXPECT_EQ(got, GetParam().lines);
}

// A text with n line ends gives n + 1 lines: "a\n" ends in an empty line, and even the empty text
// gives one.
INSTANTIATE_TEST_SUITE_P(Texts, TextLinesSplit,
                         testing::Values(SplitCase{"a\nb\nc", {"a", "b", "c"}},
                                         SplitCase{"a\n", {"a", ""}}, SplitCase{"", {""}},
                                         SplitCase{"one", {"one"}}));

TEST(TextLines, GotoOutsideTheLinesChangesNothing) {
    TextLines lines;
    lines.append_text("a\nb\nc");
    lines.goto_line(2);
    // With three lines, 0 and 4 are the nearest numbers outside the range.
    for (size_t n : {size_t{0}, size_t{4}}) {
        lines.goto_line(n);
        EXPECT_EQ(lines.current(), 2u) << n;
    }
    lines.move_to_last();
    EXPECT_EQ(lines.current(), 3u);
}

TEST(TextLines, NewLinesHaveDefaultColoursAndTheLongestIsKept) {
    TextLines lines;
    lines.append_text("ab\nabcd\nx");
    EXPECT_EQ(lines.longest(), 4u);
    EXPECT_EQ(lines.line(1).foreground, 1);
    EXPECT_EQ(lines.line(1).background, 0);
    EXPECT_TRUE(lines.line(1).markers.none());
    lines.clear();
    EXPECT_EQ(lines.size(), 0u);
    // After clearing, 0 stands for no current line, as numbering starts at 1.
    EXPECT_EQ(lines.current(), 0u);
}

}  // namespace
