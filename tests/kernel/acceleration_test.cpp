// The acceleration library entries with a library of two gates built for
// the tests (axl/gates.c): pin changes, the time tree, and the outputs that
// drive a VHDL signal through kernel transactions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kernel/loader/kernel_entries.h"
#include "kernel/vital/acceleration.h"
#include "kernel_scope.h"
#include "string_argument.h"

namespace {

constexpr sim_time ns = 1000000;

template <class T>
T* library_symbol(const char* name) {
    return static_cast<T*>(ax_symbol(name));
}

TEST(Acceleration, TwoGatesDriveASignalThroughKernelTransactions) {
    RunningDesign design("ax_design.vx");
    setenv("VHDLPATH", ORV_FIXTURE_DIR, 1);
    const StringArgument path("#w:top:cell.axl");  // the path is "top:cell"
    ax_pin a_pin{0, 0, 0, 0, AX_NO_TIME, 0, 0};
    init_ax_sim(path.words, 1, 1000.0, 1, "a", &a_pin);
    ASSERT_NE(node_named("top.cell.a"), nullptr);
    EXPECT_EQ(*library_symbol<double>("time_factor"), 1000.0);
    EXPECT_EQ(*library_symbol<uint32_t>("lib_now"), 0u);

    // The design owns the port's pin; the output record stands for top.y.
    auto* port = library_symbol<ax_gate>("port_a");
    port->pins = &a_pin;
    library_symbol<ax_gate>("y")->signal_node = node_named("top.y");
    const uint8_t* y = design.image() + 0xec;

    // '0' at 0 reaches the inverter after 3 ns, its '1' the buffer after
    // 1 ns more (library counts of 1000 fs).
    a_pin.value = 2;
    propagate_port(port, 0);
    uint32_t start = 0;
    EXPECT_EQ(ax_run(&start), AX_NO_TIME);
    EXPECT_EQ(*library_symbol<uint32_t>("lib_now"), 4000u);
    run_for(3 * ns);
    EXPECT_EQ(*y, 0);
    run_for(1 * ns);
    EXPECT_EQ(*y, 3);

    // '1' at 10 ns reaches the inverter after 2 ns, its '0' the buffer after
    // 1 ns more.
    run_for(6 * ns);
    a_pin.value = 3;
    a_pin.changed_time = 10000;
    propagate_port(port, 0);
    start = 10000;
    EXPECT_EQ(ax_run(&start), AX_NO_TIME);
    run_for(2 * ns);
    EXPECT_EQ(*y, 3);
    run_for(1 * ns);
    EXPECT_EQ(*y, 2);
    EXPECT_EQ(sim_now(), 13 * ns);
    EXPECT_EQ(*library_symbol<uint32_t>("evaluations"), 4u);
}

TEST(Acceleration, AShortInstancePathIsAnInternalError) {
    RunningDesign design("ax_design.vx");
    const StringArgument path("#top");
    ax_pin pin{};
    EXPECT_THROW(init_ax_sim(path.words, 1, 1.0, 1, "a", &pin), FatalError);
    EXPECT_EQ(design.output(), "S0001 : Internal error: init_ax_sim.\n");
}

}  // namespace
