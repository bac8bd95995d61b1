// VITAL timing checks called as compiled code calls them: a sequence of
// signal values at given times, the violation outputs and the messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/runtime.h"
#include "kernel/services.h"
#include "kernel/vital/timing_checks.h"
#include "kernel_scope.h"
#include "string_argument.h"

namespace {

// Times count femtoseconds, so fractions such as ns / 2 and ns * 3 / 4 are exact integers.
constexpr sim_time ns = 1000000;
// std_ulogic positions.
constexpr uint8_t U = 0, X = 1, L0 = 2, L1 = 3, Z = 4;

// One call of a check: the time and the values of the test and reference
// signals then.
struct Step {
    sim_time at;
    uint8_t test, reference;
};

// Describes one scenario: the steps go to the chosen check in order, and violations holds one
// character for each step.
struct CheckCase {
    const char* name;
    enum { SETUP_HOLD, RECOVERY_REMOVAL, PERIOD_PULSE } check;
    std::vector<Step> steps;
    std::string violations;  // violation output after each step: 0 or X
    std::string output;
};

// Constraints of every case: setup 2 ns, hold 1 ns (recovery 2 ns, removal
// 1 ns, active low); period 10 ns, pulse widths 4 ns; rising reference edges.
std::string run_check(const CheckCase& c, uint32_t severity, uint32_t x_on, std::string* out) {
    // Plays all steps of one case against a single check and returns one character per step, with
    // the messages in *out. The signals start as U, before the first step sets them.
    SchedulerScope scope;
    const StringArgument test_name("D"), ref_name("CLK"), header("hdr");
    uint8_t test = U, reference = U;
    // The checks take the address of a pointer to the value, so changing test and reference in the
    // loop is enough for the next call to see new values.
    uint8_t* test_place = &test;
    uint8_t* ref_place = &reference;
    // These records carry the check's history from step to step, so they live outside the loop;
    // declaring them inside would lose the earlier edges. Each run starts with fresh ones.
    vital_timing_data timing{};
    vital_period_data period{};
    const sim_time zero = 0, two = 2 * ns, one = 1 * ns, ten = 10 * ns, four = 4 * ns;
    std::string violations;
    for (const Step& s : c.steps) {
        scope.set_now(s.at);
        test = s.test;
        reference = s.reference;
        // Starting from U shows whether the check wrote its output: an untouched value comes out
        // as '?', which no case expects.
        uint8_t violation = U;
        switch (c.check) {
        case CheckCase::SETUP_HOLD:
            vital_setup_hold_check(&violation, &timing, &test_place, test_name.words, &zero,
                                   &ref_place, ref_name.words, &zero, &two, &two, &one, &one, 1, 0,
                                   header.words, x_on, 1, severity);
            break;
        case CheckCase::RECOVERY_REMOVAL:
            vital_recovery_removal_check(&violation, &timing, &test_place, test_name.words, &zero,
                                         &ref_place, ref_name.words, &zero, &two, &one, 1, 1, 0,
                                         header.words, x_on, 1, severity);
            break;
        case CheckCase::PERIOD_PULSE:
            vital_period_pulse_check(&violation, &period, &test_place, test_name.words, &zero, &ten,
                                     &four, &four, 1, header.words, x_on, 1, severity);
            break;
        }
        violations += violation == L0 ? '0' : violation == X ? 'X' : '?';
    }
    *out = test_front_end().output;
    return violations;
}

// In the first case data changes at 10 ns and the clock rises at 11, so 1 ns of setup is seen
// where 2 are needed and the third step gives X. In the first hold case the change at 10.5 ns is
// reported, but the one at 10.75 is not, although it is also within 1 ns of the edge. In the 8 ns
// period case both pulses last exactly 4 ns, which meets the width limit, so only the period is
// reported.
const CheckCase kCases[] = {
    {"setup: data 1 ns before the clock edge",
     CheckCase::SETUP_HOLD,
     {{0, L0, L0}, {10 * ns, L1, L0}, {11 * ns, L1, L1}},
     "00X",
     "Report warning: hdr SETUP High VIOLATION ON D WITH RESPECT TO CLK;\n"
     "  Expected := 2; Observed := 1; At : 11\n"},
    {"setup met: data 3 ns before the edge",
     CheckCase::SETUP_HOLD,
     {{0, L0, L0}, {10 * ns, L1, L0}, {13 * ns, L1, L1}},
     "000",
     ""},
    {"setup: an 'H' is checked as '1', a falling edge is none",
     CheckCase::SETUP_HOLD,
     {{0, L0, L1}, {10 * ns, 7, L1}, {10 * ns, 7, L0}, {11 * ns, 7, L1}},
     "000X",
     "Report warning: hdr SETUP High VIOLATION ON D WITH RESPECT TO CLK;\n"
     "  Expected := 2; Observed := 1; At : 11\n"},
    {"hold: data changes 0.5 ns after the edge; later changes are not checked",
     CheckCase::SETUP_HOLD,
     {{0, L1, L0}, {10 * ns, L1, L1}, {10 * ns + ns / 2, L0, L1}, {10 * ns + ns * 3 / 4, L1, L1}},
     "00X0",
     "Report warning: hdr HOLD  Low VIOLATION ON D WITH RESPECT TO CLK;\n"
     "  Expected := 1; Observed := 0.5; At : 10.5\n"},
    {"hold: a 'Z' is a change of the data",
     CheckCase::SETUP_HOLD,
     {{0, L1, L0}, {10 * ns, L1, L1}, {10 * ns + ns / 4, Z, L1}},
     "00X",
     "Report warning: hdr HOLD   X  VIOLATION ON D WITH RESPECT TO CLK;\n"
     "  Expected := 1; Observed := 0.25; At : 10.25\n"},
    {"setup with an unknown data value takes the larger constraint",
     CheckCase::SETUP_HOLD,
     {{0, L0, L0}, {10 * ns, X, L0}, {11 * ns, X, L1}},
     "00X",
     "Report warning: hdr SETUP   X  VIOLATION ON D WITH RESPECT TO CLK;\n"
     "  Expected := 2; Observed := 1; At : 11\n"},
    {"recovery: reset released 1 ns before the edge",
     CheckCase::RECOVERY_REMOVAL,
     {{0, L0, L0}, {9 * ns, L1, L0}, {10 * ns, L1, L1}},
     "00X",
     "Report warning: hdr RECOVERY High VIOLATION ON D WITH RESPECT TO CLK;\n"
     "  Expected := 2; Observed := 1; At : 10\n"},
    {"removal: reset released 0.5 ns after the edge",
     CheckCase::RECOVERY_REMOVAL,
     {{0, L0, L0}, {10 * ns, L0, L1}, {10 * ns + ns / 2, L1, L1}},
     "00X",
     "Report warning: hdr REMOVAL High VIOLATION ON D WITH RESPECT TO CLK;\n"
     "  Expected := 1; Observed := 0.5; At : 10.5\n"},
    {"pulse width: a high pulse of 3 ns",
     CheckCase::PERIOD_PULSE,
     {{0, L0, U}, {10 * ns, L1, U}, {13 * ns, L0, U}},
     "00X",
     "Report warning: hdr PULSE WIDTH High VIOLATION ON D;\n"
     "  Expected := 4; Observed := 3; At : 13\n"},
    {"period: rising edges 8 ns apart",
     CheckCase::PERIOD_PULSE,
     {{0, L0, U}, {10 * ns, L1, U}, {14 * ns, L0, U}, {18 * ns, L1, U}},
     "000X",
     "Report warning: hdr PERIOD High VIOLATION ON D;\n"
     "  Expected := 10; Observed := 8; At : 18\n"},
    {"period and pulse widths met",
     CheckCase::PERIOD_PULSE,
     {{0, L1, U}, {5 * ns, L0, U}, {10 * ns, L1, U}, {15 * ns, L0, U}, {20 * ns, L1, U}},
     "00000",
     ""},
};

TEST(VitalChecks, ViolationsOfEachCheck) {
    for (const CheckCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(run_check(c, 1, 1, &out), c.violations);
        EXPECT_EQ(out, c.output);
        // Severity 1 only prints a warning; the kernel must not halt.
        EXPECT_EQ(kernel().state, STATE_READY);
    }
}

// x_on governs only the violation output: the same setup violation now gives 0 in every step, but
// its message is still printed.
TEST(VitalChecks, WithoutXOnTheViolationOutputStaysZero) {
    std::string out;
    EXPECT_EQ(run_check(kCases[0], 1, 0, &out), "000");
    EXPECT_NE(out, "");
}

// With severity 3 the message goes through the error hook, which accounts for the leading "Error"
// and the closing period, and the kernel is asked to halt.
TEST(VitalChecks, AFailureHaltsTheSimulation) {
    std::string out;
    run_check(kCases[0], 3, 1, &out);
    EXPECT_EQ(out,
              "Error Report failure: hdr SETUP High VIOLATION ON D WITH RESPECT TO CLK;\n"
              "  Expected := 2; Observed := 1; At : 11.\n");
    EXPECT_EQ(kernel().state, STATE_HALTED);
    EXPECT_TRUE(kernel().cycle.halt_request);
    // The kernel object is shared by the tests, so the halt has to be undone here or later tests
    // would start in a halted kernel.
    kernel().state = STATE_READY;
    kernel().cycle.halt_request = false;
}

TEST(VitalChecks, ChecksOffLeaveTheOutputAndTheRecordsAlone) {
    kernel().settings.timing_checks_off = true;
    for (const CheckCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string out;
        // The output starts as U in each step, so a row of zeros means that the check still writes
        // '0' when it is switched off, even for the cases that would otherwise violate.
        EXPECT_EQ(run_check(c, 1, 1, &out), std::string(c.steps.size(), '0'));
        EXPECT_EQ(out, "");
    }
    kernel().settings.timing_checks_off = false;
}

// The six delays equal their places in the list, so the result tells which one was chosen. Going
// to X takes the smaller candidate: 0 to X gives 1, from tr01 = 1 and tr0z = 3. Leaving X for a
// known value takes the larger: X to 0 gives 6, from tr10 = 2 and trz0 = 6. Positions 6 and 7 are
// 'L' and 'H' and count as 0 and 1, so 7 to 6 uses tr10.
TEST(VitalChecks, DelaysChosenByTransition) {
    struct Choice {
        uint8_t new_value, old_value;
        uint32_t count;
        sim_time delay;
    };
    // Six delays tr01 tr10 tr0z trz1 tr1z trz0, two delays tr01 tr10.
    const sim_time six[6] = {1, 2, 3, 4, 5, 6};
    const Choice choices[] = {
        {L1, L0, 6, 1}, {L0, L1, 6, 2}, {Z, L0, 6, 3}, {L1, Z, 6, 4}, {Z, L1, 6, 5},
        {L0, Z, 6, 6},  {X, L0, 6, 1},  {X, L1, 6, 2}, {Z, Z, 6, 5},  {X, Z, 6, 4},
        {L0, X, 6, 6},  {L1, U, 6, 4},  {Z, X, 6, 5},  {X, X, 6, 2},  {6, 7, 6, 2},
        {Z, L0, 2, 1},  {Z, L1, 2, 2},  {X, Z, 2, 1},  {Z, X, 2, 2},  {L0, X, 2, 2},
    };
    SchedulerScope scope;
    arena_init();
    for (const Choice& c : choices) {
        SCOPED_TRACE(testing::Message()
                     << int(c.old_value) << "->" << int(c.new_value) << " of " << c.count);
        // The delay comes back through a pointer, so it is read at once, before arena_reset at the
        // end.
        EXPECT_EQ(*vital_calc_delay(c.new_value, c.old_value, six, c.count), c.delay);
    }
    arena_reset();
}

}  // namespace
