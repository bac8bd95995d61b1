/*
 * Checks how the kernel starts a design, how its simulation cycle advances, and how it turns
 * times, states and strings into text. Most tests load a fixture design, which is already
 * initialised when the test body starts, then run it for durations in femtoseconds and compare the
 * current time, the report output and the signals' bytes. Signal values are read straight from
 * memory, so a test must know the width of what it reads. The kernel's state is shared by all
 * tests, so those that set it by hand put STATE_READY back.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/loader/hierarchy.h"
#include "kernel/values/kernel_strings.h"
#include "kernel/services.h"
#include "kernel/commands/signal_api.h"
#include "kernel_scope.h"

namespace {

// The value place of a signal of the loaded design.
uint8_t* place_of(const char* name) {
    // Gives null for an unknown name. The callers dereference the result at once, so they must
    // name signals that the design has.
    interface_t* node = node_named(name);
    return node ? reinterpret_cast<uint8_t*>(node->desc->value_place) : nullptr;
}

// Copies four bytes in the host's byte order. memcpy works at any address, where a cast to
// uint32_t* would need an aligned one.
uint32_t word_at(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

TEST(KernelInit, StartsListTwoProcessesWithTheirInstanceData) {
    RunningDesign d("cycle_init.vx");
    ASSERT_EQ(kernel().state, STATE_READY);
    // top.seen holds an address: it equals the place of inst_a only if the process was started
    // with that instance's data.
    EXPECT_EQ(word_at(place_of("top.seen")),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(place_of("top.inst_a"))));
    // After the start this holds all ones and no longer a number of processes.
    EXPECT_EQ(kernel().init.startup_count, ~0u);
    EXPECT_EQ(word_at(d.image() + vx::SVC_SIGNAL_ASSIGNMENT),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&signal_assignment)))
        << "the initialisation's entries are put back";
}

TEST(KernelInit, ZeroDelayValuesOfTheStartAreAppliedBeforeTheFirstRun) {
    RunningDesign d("cycle_init.vx");
    EXPECT_EQ(*place_of("top.s"), 1) << "applied at time 0 by init_kernel";
    EXPECT_EQ(kernel().cycle.phase, 1u) << "the woken process waits for the first delta";
    EXPECT_EQ(d.output(), "");
    // A run of no duration still executes the waiting delta: the report appears while the time
    // stays 0.
    run_for(0);
    EXPECT_EQ(sim_now(), 0u);
    EXPECT_EQ(d.output(), "(top.vhd:2) Report note: woken\n");
    uint64_t woken_at;
    std::memcpy(&woken_at, place_of("top.woken_at"), 8);
    EXPECT_EQ(woken_at, 0u);
}

TEST(KernelInit, ASecondInitialisationStartsAnew) {
    {
        RunningDesign d("cycle_clock.vx");
        run_for(23000000);
        EXPECT_EQ(sim_now(), 23000000u);
        EXPECT_EQ(*place_of("top.clk"), 0);
        // Loads again over the design that is still in place, with time at 23 ns and the queue in
        // use, so init_kernel itself has to reset both.
        load_bin((std::string(ORV_FIXTURE_DIR) + "/cycle_clock.vx").c_str());
        init_kernel(nullptr, 0);
        EXPECT_EQ(sim_now(), 0u);
        ASSERT_NE(event_queue().head, nullptr);
        EXPECT_EQ(event_queue().head->next, nullptr)
            << "only the new start's transaction is queued";
        // 5 ns counted from the new time 0; a time kept from the first run would give a value
        // above 23 ns.
        EXPECT_EQ(event_queue().head->time, 5000000u);
        run_for(6000000);
        EXPECT_EQ(*place_of("top.clk"), 1);
    }
}

TEST(KernelInit, AFailureStopsTheStartAndHaltsTheSimulation) {
    RunningDesign d("cycle_failure.vx");
    EXPECT_EQ(kernel().state, STATE_HALTED);
    EXPECT_TRUE(kernel().cycle.halt_request);
    EXPECT_EQ(d.output(), "Error (top.vhd:7) Assertion failure: f.\n")
        << "the second process never runs";
    run_for(10);
    EXPECT_EQ(sim_now(), 0u) << "a halted simulation does not run";
}

TEST(KernelInit, AnEmptyDesignIsReadyAtTimeZero) {
    RunningDesign d("empty.vx");
    EXPECT_EQ(kernel().state, STATE_READY);
    EXPECT_EQ(sim_now(), 0u);
    // Nothing waits here. Compare phase 1 in the test above where a woken process is pending.
    EXPECT_EQ(kernel().cycle.phase, 3u);
}

TEST(SimulationCycle, ProgressOfARun) {
    SchedulerScope scope;
    CycleState& c = kernel().cycle;
    EXPECT_EQ(run_progress(), 100) << "outside a run";
    kernel().state = STATE_RUNNING;
    // Start equal to stop: the plain quotient would divide by zero, so this case has to give 100
    // by itself.
    c.run_start = 100;
    c.stop_time = 100;
    scope.set_now(100);
    EXPECT_EQ(run_progress(), 100) << "a run of no duration is done";
    c.stop_time = 300;
    scope.set_now(150);
    // (150 - 100) of (300 - 100) femtoseconds is 25 percent.
    EXPECT_EQ(run_progress(), 25);
    kernel().state = STATE_READY;
}

TEST(SimulationCycle, ATransactionAndATimeoutAtOneTimeAreOneTimeStep) {
    RunningDesign d("cycle_order.vx");
    run_for(20000000);
    EXPECT_EQ(d.output(),
              "(top.vhd:6) Report note: B\n(top.vhd:5) Report note: A\n"
              "(top.vhd:9) Report note: count\n");
    // The run ended at 20 ns, so the step before it is the one at 10 ns.
    EXPECT_EQ(kernel().cycle.previous_time, 10000000u);
}

// With step_request set, each run_for ends after one process. The first stops at time 0, the third
// inside the delta at 10 ns with only B reported. Once stepping is off, the next run first
// finishes that delta with A and then goes on to 20 ns, so the output equals that of an unbroken
// run.
TEST(SimulationCycle, AStoppedRunGoesOnWithTheInterruptedDelta) {
    RunningDesign d("cycle_order.vx");
    CycleState& c = kernel().cycle;
    c.step_request = true;  // a stop after every process
    run_for(20000000);
    EXPECT_EQ(sim_now(), 0u) << "stopped after the first process, at time 0";
    EXPECT_EQ(kernel().state, STATE_READY);
    run_for(0);
    EXPECT_EQ(sim_now(), 0u) << "no time to advance";
    run_for(10000000);
    EXPECT_EQ(sim_now(), 10000000u);
    EXPECT_EQ(d.output(), "(top.vhd:6) Report note: B\n") << "stopped inside the delta at 10 ns";
    c.step_request = false;
    run_for(10000000);
    EXPECT_EQ(sim_now(), 20000000u);
    EXPECT_EQ(d.output(),
              "(top.vhd:6) Report note: B\n(top.vhd:5) Report note: A\n"
              "(top.vhd:9) Report note: count\n");
}

TEST(SimulationCycle, RunningToTheNextProcessStopsBeforeResumingIt) {
    RunningDesign d("cycle_clock.vx");
    run_to_next_process();
    EXPECT_EQ(sim_now(), 5000000u);
    ASSERT_NE(kernel().processes.current, nullptr);
    EXPECT_EQ(*place_of("top.clk"), 1);
    sim_time next;
    next_event_time(&next);
    // All ones is what next_event_time writes when no event is left. The clock's next edge is
    // queued only when its process runs.
    EXPECT_EQ(next, ~sim_time(0)) << "the clock process has not run yet: nothing is queued";
}

// The text uses the largest unit that divides the time exactly, with seconds as the highest:
// 1500000 fs is 1500 ps, as it is no whole number of ns. 100000000000000001 is more than a double
// can hold exactly, so it shows that the arithmetic stays in integers.
TEST(SignalApi, ExactTimeTexts) {
    const std::pair<sim_time, const char*> cases[] = {
        {0, "0 fs"},
        {1500000, "1500 ps"},
        {4294967297ull, "4294967297 fs"},
        {5000000001000ull, "5000000001 ps"},
        {2000000000ull, "2 us"},
        {1000000000000000ull, "1 sec"},
        {1000000000000000000ull, "1000 sec"},
        {100000000000000000ull, "100 sec"},
        {100000000000000001ull, "100000000000000001 fs"},
        {~sim_time(0), "18446744073709551615 fs"},
    };
    for (auto& [time, text] : cases) EXPECT_STREQ(exact_time_text(time), text) << time;
}

TEST(SignalApi, StateTexts) {
    {
        RunningDesign d("empty.vx");
        const std::pair<uint32_t, const char*> cases[] = {
            {STATE_RUNNING, "Simulator is busy"},     {STATE_READY, "Unexpected error"},
            {STATE_HALTED, "Simulation is complete"}, {STATE_COMPLETE, "Simulation is complete"},
            {STATE_DEFUNCT, "Simulation is defunct"},
        };
        for (auto& [state, text] : cases) {
            kernel().state = state;
            EXPECT_STREQ(state_text(), text) << state;
        }
        kernel().state = STATE_READY;
    }
    // The block above has ended and its design is gone. Being unloaded comes before the state,
    // which was left at STATE_READY.
    EXPECT_STREQ(state_text(), "Simulator is not loaded");
}

TEST(KernelStrings, StringArgumentsBecomeTextsOfAtMost1023Characters) {
    std::string chars(1500, 'x');
    chars[0] = 'a';
    // The first word is the address of the characters and the last the length that counts:
    // changing only arg[4] to 3 gives "axx". The caller owns the returned text and releases it
    // with free.
    uint32_t arg[5] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(chars.data())), 1, 1, 1500,
                       1500};
    char* text = line_to_cstring(arg);
    EXPECT_EQ(std::string(text), chars.substr(0, 1023));
    free(text);
    arg[4] = 3;
    text = line_to_cstring(arg);
    EXPECT_STREQ(text, "axx");
    free(text);
    arg[4] = static_cast<uint32_t>(-2);
    text = line_to_cstring(arg);
    EXPECT_STREQ(text, "") << "a negative length is empty";
    free(text);
}

}  // namespace
