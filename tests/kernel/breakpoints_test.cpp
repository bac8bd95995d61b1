// Breakpoints and stepping on a design with debug lines: patches and their
// removal, stops and the trampoline that goes on from them, and steps over,
// into and out of a procedure that waits inside.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "kernel/debug/breakpoints.h"
#include "kernel/loader/debug_lines.h"
#include "kernel/loader/image_header.h"
#include "kernel_scope.h"

namespace {

constexpr sim_time ns = 1000000;

const char kA[] = "(top.vhd:4) Report note: a\n";
const char kB[] = "(top.vhd:6) Report note: b\n";
const char kC[] = "(top.vhd:21) Report note: c\n";

class BreakpointsTest : public ::testing::Test {
protected:
    RunningDesign design{"debug_steps.vx"};

    uintptr_t address_of(const char* position) {
        const char* file;
        int line;
        return static_cast<uintptr_t>(position_to_address(position, &file, &line));
    }
    std::array<uint8_t, 5> bytes_at(uintptr_t address) {
        std::array<uint8_t, 5> b;
        std::memcpy(b.data(), reinterpret_cast<const void*>(address), 5);
        return b;
    }
    std::string position() {
        std::string p;
        current_position(&p);
        return p;
    }
    // Output since the last call.
    std::string output() {
        std::string out = test_front_end().output;
        test_front_end().output.clear();
        return out;
    }
    void TearDown() override {
        for (const char* name : {"top.vhd:5", "top.vhd:6", "top.vhd:20"}) clear_breakpoint(name);
    }
};

TEST_F(BreakpointsTest, ABreakpointPatchesACallAndClearingRestoresTheBytes) {
    const uintptr_t at = address_of("top.vhd:5");
    const auto original = bytes_at(at);
    std::string name;
    ASSERT_TRUE(set_breakpoint("top.vhd:5", &name));
    EXPECT_EQ(name, "top.vhd:5");
    const auto patched = bytes_at(at);
    int32_t offset;
    std::memcpy(&offset, patched.data() + 1, 4);
    EXPECT_EQ(patched[0], 0xe8);
    EXPECT_EQ(at + 5 + uint32_t(offset), reinterpret_cast<uintptr_t>(&trap_BP));
    EXPECT_EQ(kernel().breakpoints.user,
              add_breakpoint(&kernel().breakpoints.user, at, "top.vhd", 5));  // the same record
    EXPECT_TRUE(find_breakpoint("top.vhd:5"));

    EXPECT_EQ(clear_breakpoint("top.vhd:5"), 1);
    EXPECT_EQ(bytes_at(at), original);
    EXPECT_EQ(clear_breakpoint("top.vhd:5"), 0);
    EXPECT_FALSE(find_breakpoint("top.vhd:5"));
}

TEST_F(BreakpointsTest, PositionsNameTheStatementTheBreakpointIsAt) {
    std::string name;
    EXPECT_TRUE(set_breakpoint("top.vhd:8", &name));  // the next statement, not the prologue
    EXPECT_EQ(name, "top.vhd:20");
    EXPECT_EQ(kernel().breakpoints.user->address, address_of("top.vhd:20"));
    EXPECT_FALSE(set_breakpoint("top.vhd:23", &name));
    EXPECT_EQ(name, "error:-1");
    EXPECT_FALSE(set_breakpoint("other.vhd:4", &name));
    EXPECT_EQ(name, "error:-1");
}

TEST_F(BreakpointsTest, AStoppedProcessGoesOnThroughItsTrampoline) {
    std::string name;
    ASSERT_TRUE(set_breakpoint("top.vhd:5", &name));
    run_for(1000 * ns);
    EXPECT_EQ(sim_now(), 100 * ns);
    EXPECT_EQ(output(), kA);
    EXPECT_EQ(position(), "top.vhd:5");
    EXPECT_EQ(kernel().state, STATE_READY);
    // The moved call waits inside the procedure and returns to the
    // trampoline; the code, run once, stops again at the patch.
    run_for(1000 * ns);
    EXPECT_EQ(sim_now(), 210 * ns);  // 100 ns after the wait that ended at 110 ns
    EXPECT_EQ(output(), std::string(kC) + kB + kA);
    EXPECT_EQ(clear_breakpoint("top.vhd:5"), 1);
    run_for(1000 * ns);
    EXPECT_EQ(output(), std::string(kC) + kB + kA + kC + kB);
}

TEST_F(BreakpointsTest, SteppingOverACallThatWaitsStopsAtTheNextLine) {
    std::string name;
    ASSERT_TRUE(set_breakpoint("top.vhd:5", &name));
    run_for(1000 * ns);
    output();
    step_statement(0);
    EXPECT_EQ(position(), "top.vhd:6");
    EXPECT_EQ(sim_now(), 110 * ns);
    EXPECT_EQ(output(), kC);
    step_statement(0);
    EXPECT_EQ(position(), "top.vhd:7");
    EXPECT_EQ(output(), kB);
    EXPECT_EQ(kernel().breakpoints.temporary, nullptr);
}

TEST_F(BreakpointsTest, SteppingIntoAndOutOfAProcedure) {
    std::string name;
    ASSERT_TRUE(set_breakpoint("top.vhd:5", &name));
    run_for(1000 * ns);
    output();
    step_statement(1);
    EXPECT_EQ(position(), "top.vhd:20");  // after the prologue
    step_statement(0);                    // over the wait
    EXPECT_EQ(position(), "top.vhd:21");
    EXPECT_EQ(sim_now(), 110 * ns);
    // The next statement returns: the step follows the return address
    // (into the trampoline the call was moved to) to the caller's next line.
    step_statement(0);
    EXPECT_EQ(position(), "top.vhd:6");
    EXPECT_EQ(output(), kC);
}

TEST_F(BreakpointsTest, AStepFromTheKernelStopsAtTheNextStatementToRun) {
    EXPECT_EQ(position(), "top.vhd:3");  // the process body's start, at 100 ns
    EXPECT_EQ(sim_now(), 100 * ns);
    step_statement(0);
    EXPECT_EQ(position(), "top.vhd:4");
    EXPECT_EQ(output(), "");
    step_statement(0);
    EXPECT_EQ(position(), "top.vhd:5");
    EXPECT_EQ(output(), kA);
}

TEST_F(BreakpointsTest, DebugLinesArePrintedByAddress) {
    print_debug_line(address_of("top.vhd:5") + 2);
    print_debug_line(reinterpret_cast<uintptr_t>(design.image()) + 0x100000);
    EXPECT_EQ(output(), "(top.vhd) line 5\nno debug line found\n");
}

TEST_F(BreakpointsTest, BreakpointsAreSetAgainAfterAReload) {
    std::string name;
    ASSERT_TRUE(set_breakpoint("top.vhd:6", &name));
    unload_bin();
    EXPECT_TRUE(find_breakpoint("top.vhd:6"));
    load_bin((std::string(ORV_FIXTURE_DIR) + "/debug_steps.vx").c_str());
    init_kernel(nullptr, 1);
    EXPECT_EQ(bytes_at(address_of("top.vhd:6"))[0], 0xe8);
    run_for(1000 * ns);
    EXPECT_EQ(position(), "top.vhd:6");
    EXPECT_EQ(sim_now(), 110 * ns);
}

}  // namespace
