/*
 * A table of command lines checks parse_gui_options, which either refuses a line as a whole or
 * returns the switches and the two file names, made absolute against the given working directory.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/model/options.h"

namespace {

// The fields after accepted are compared only for a line that is accepted.
struct OptionCase {
    std::vector<std::string> args;
    bool accepted;
    bool timing_checks_off;
    std::optional<int> debug;
    std::optional<int> severity;
    std::string executable;
    std::string setup;
};

class GuiOptionsTable : public testing::TestWithParam<OptionCase> {};

TEST_P(GuiOptionsTable, Parses) {
    const OptionCase& c = GetParam();
    std::optional<GuiOptions> options = parse_gui_options(c.args, "/home/u/work");
    ASSERT_EQ(options.has_value(), c.accepted);
    if (!options) return;
    EXPECT_EQ(options->timing_checks_off, c.timing_checks_off);
    EXPECT_EQ(options->debug_number, c.debug);
    EXPECT_EQ(options->severity_threshold, c.severity);
    EXPECT_EQ(options->executable, c.executable);
    EXPECT_EQ(options->setup_file, c.setup);
    EXPECT_FALSE(options->help_only);
}

// "-helponly" first opens the help viewer alone, whatever follows.
TEST(GuiOptions, HelpOnly) {
    std::optional<GuiOptions> options = parse_gui_options({"-helponly", "-x", "top.vx"}, "/w");
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->help_only);
    EXPECT_EQ(options->executable, "");
}

// Switches come first and the first plain name ends them, so in {"top.vx", "-I"} the "-I" is taken
// as the setup file. An unknown switch, a lone "-" or a "-helponly" that is not first refuses the
// line. Relative names are joined and tidied: "../d/top.vx" under /home/u/work becomes
// /home/u/d/top.vx. A third name is dropped.
INSTANTIATE_TEST_SUITE_P(
    Lines, GuiOptionsTable,
    testing::Values(
        OptionCase{{}, true, false, {}, {}, "", ""},
        OptionCase{{"-x"}, false, false, {}, {}, "", ""},
        OptionCase{{"-"}, false, false, {}, {}, "", ""},
        OptionCase{{"-I", "-x"}, false, false, {}, {}, "", ""},
        OptionCase{{"-I", "-helponly"}, false, false, {}, {}, "", ""},
        OptionCase{{"-Ianything"}, true, true, {}, {}, "", ""},
        OptionCase{{"-I", "-d5", "-v2", "top.vx", "top.env"},
                   true,
                   true,
                   5,
                   2,
                   "/home/u/work/top.vx",
                   "/home/u/work/top.env"},
        OptionCase{{"../d/top.vx", "/abs/s.env", "ignored"},
                   true,
                   false,
                   {},
                   {},
                   "/home/u/d/top.vx",
                   "/abs/s.env"},
        OptionCase{
            {"top.vx", "-I"}, true, false, {}, {}, "/home/u/work/top.vx", "/home/u/work/-I"}));

}  // namespace
