// Stepping through the counter design of the graphical simulator's tests:
// the positions its Step Into commands reach, which the source window's
// tests rely on, and that every step ends.
#include <gtest/gtest.h>

#include <string>

#include "kernel/debug/breakpoints.h"
#include "kernel/loader/debug_lines.h"
#include "kernel_scope.h"

namespace {

constexpr sim_time ns = 1000000;

std::string position() {
    std::string p;
    current_position(&p);
    return p;
}

TEST(GuiCounterTest, StepIntoGoesIntoTheProcedureAndOnThroughTheProcesses) {
    RunningDesign design{"gui_counter.vx"};
    EXPECT_EQ(design.output(), "(counter.vhd:31) Report note: count = 0\n");
    EXPECT_EQ(position(), "counter.vhd:19");  // the clock's call, next to run
    EXPECT_EQ(sim_now(), 50 * ns);
    const struct {
        const char* position;
        sim_time now;
        const char* output;
    } steps[] = {
        {"counter.vhd:12", 50, ""},  // into toggle, after its prologue
        {"counter.vhd:18", 50, ""},  // back in the clock, at its wait
        {"counter.vhd:23", 50, ""},  // counting, woken by the rising edge
        {"counter.vhd:24", 50, ""},
        {"counter.vhd:25", 50, ""},  // the condition holds
        // After the wait the step stops where counting resumes next; the
        // monitor runs on meanwhile.
        {"counter.vhd:24", 100, "(counter.vhd:31) Report note: count = 1\n"},
        {"counter.vhd:24", 150, ""},  // the falling edge: past the if
        {"counter.vhd:25", 150, ""},
        {"counter.vhd:24", 200, "(counter.vhd:31) Report note: count = 2\n"},
    };
    for (const auto& step : steps) {
        test_front_end().output.clear();
        step_statement(1);
        EXPECT_EQ(position(), step.position);
        EXPECT_EQ(sim_now(), step.now * ns) << step.position;
        EXPECT_EQ(test_front_end().output, step.output) << step.position;
    }
    EXPECT_EQ(kernel().breakpoints.temporary, nullptr);
}

TEST(GuiCounterTest, BreakpointsInTheProcedureStopEveryToggle) {
    RunningDesign design{"gui_counter.vx"};
    std::string name;
    ASSERT_TRUE(set_breakpoint("counter.vhd:12", &name));
    EXPECT_EQ(name, "counter.vhd:12");
    run_for(1000 * ns);
    EXPECT_EQ(sim_now(), 50 * ns);
    EXPECT_EQ(position(), "counter.vhd:12");
    run_for(1000 * ns);
    EXPECT_EQ(sim_now(), 100 * ns);
    EXPECT_EQ(clear_breakpoint("counter.vhd:12"), 1);
    run_for(200 * ns);
    EXPECT_EQ(sim_now(), 300 * ns);
    EXPECT_EQ(design.output(), "(counter.vhd:31) Report note: count = 0\n"
                               "(counter.vhd:31) Report note: count = 1\n"
                               "(counter.vhd:31) Report note: count = 2\n"
                               "(counter.vhd:31) Report note: count = 3\n");
}

}  // namespace
