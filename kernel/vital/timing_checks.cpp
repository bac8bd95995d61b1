// VITAL timing checks: setup/hold, recovery/removal, period/pulse width, the
// violation message and the choice of a delay by transition.
#include "kernel/vital/timing_checks.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "kernel/files/textio.h"
#include "kernel/kernel.h"
#include "kernel/loader/image_header.h"
#include "kernel/reports.h"
#include "kernel/runtime.h"
#include "kernel/services.h"
#include "kernel/values/kernel_strings.h"

namespace {

// std_ulogic positions of the X01 subtype and 'Z'.
constexpr uint8_t LOGIC_X = 1, LOGIC_0 = 2, LOGIC_1 = 3, LOGIC_Z = 4;

// 'L' becomes '0' and 'H' becomes '1'; the rest, including 'Z' and positions past 8, become 'X'.
uint8_t to_x01(uint8_t v) {
    static const uint8_t kX01[9] = {LOGIC_X, LOGIC_X, LOGIC_0, LOGIC_1, LOGIC_X,
                                    LOGIC_X, LOGIC_0, LOGIC_1, LOGIC_X};
    return v < 9 ? kX01[v] : LOGIC_X;
}

// Keeps 'Z' apart so that note_changes sees a move between 'X' and 'Z', which to_x01 would hide.
uint8_t to_x01z(uint8_t v) { return v == LOGIC_Z ? LOGIC_Z : to_x01(v); }

// Transitions between X01 values, one bit each.
enum : uint8_t { T01 = 1, T10 = 2, TX1 = 4, TX0 = 8, T0X = 16, T1X = 32 };

// Gives 0 for no change and for values outside X01, so such a pair matches no edge symbol.
uint8_t transition_bit(uint8_t from, uint8_t to) {
    if (from == LOGIC_0) return to == LOGIC_1 ? T01 : to == LOGIC_X ? T0X : 0;
    if (from == LOGIC_1) return to == LOGIC_0 ? T10 : to == LOGIC_X ? T1X : 0;
    if (from == LOGIC_X) return to == LOGIC_1 ? TX1 : to == LOGIC_0 ? TX0 : 0;
    return 0;
}

// VitalEdgeSymbolType in order: / \ P N r f p n R F ^ v E A D *
enum EdgeSymbol : uint32_t { EDGE_P = 2, EDGE_N = 3, EDGE_LOW_P = 6, EDGE_LOW_N = 7 };

// The symbol picks a mask of allowed transitions. Symbol 8 ('R') has 1 + 16 + 4 = 21, so a move
// from '0' to 'X', bit 16, matches. Symbols from 16 up match nothing.
bool edge_matches(uint32_t symbol, uint8_t from, uint8_t to) {
    // clang-format off
    static const uint8_t kEdges[16] = {
        T01, T10, T01 | TX1, T10 | TX0,              // / \ P N
        T0X, T1X, T01 | T0X, T10 | T1X,              // r f p n
        T01 | T0X | TX1, T10 | T1X | TX0, TX1, TX0,  // R F ^ v
        TX0 | TX1, T0X | TX1, T1X | TX0, 0x3f,       // E A D *
    };
    // clang-format on
    return symbol < 16 && (kEdges[symbol] & transition_bit(from, to));
}

uint8_t signal_value(signal_value_ref signal) { return **signal; }

bool checks_off() { return kernel().settings.timing_checks_off; }

// The order must match kKinds in report_timing_violation, which is indexed by these values.
enum CheckKind { SETUP, HOLD, RECOVERY, REMOVAL, PULSE_WIDTH, PERIOD };

struct check_record {
    bool violation = false;
    CheckKind kind = SETUP;
    sim_time observed = 0;
    sim_time expected = 0;
    sim_time detection = 0;
    uint8_t state = LOGIC_X;  // X01
};

// The constraint that applies to the X01 state: the larger one for 'X'.
sim_time by_state(uint8_t state, sim_time for_0, sim_time for_1) {
    if (state == LOGIC_0) return for_0;
    if (state == LOGIC_1) return for_1;
    return std::max(for_0, for_1);
}

double signed_real(sim_time t) { return double(static_cast<int64_t>(t)); }

// Each time of the message is a text of its own.
std::string ns_text(sim_time t) { return time_in_unit_text(&t, 6); }

void report_timing_violation(const uint32_t* test_name, const uint32_t* reference_name,
                             const uint32_t* header, const check_record& r, uint32_t severity) {
    if (!r.violation) return;
    static const char* const kKinds[] = {" SETUP ",   " HOLD ",        " RECOVERY ",
                                         " REMOVAL ", " PULSE WIDTH ", " PERIOD "};
    const char* kind = kKinds[r.kind];
    const char* state = r.state == LOGIC_0 ? " Low" : r.state == LOGIC_1 ? "High" : "  X ";
    char* test = line_to_cstring(test_name);
    char* reference = reference_name ? line_to_cstring(reference_name) : nullptr;
    char* head = line_to_cstring(header);
    std::string text = std::string(head) + kind + state + " VIOLATION ON " + test;
    if (reference && *reference) text += std::string(" WITH RESPECT TO ") + reference;
    text += ";\n  Expected := " + ns_text(r.expected) + "; Observed := " + ns_text(r.observed) +
            "; At : " + ns_text(r.detection);
    free(test);
    free(reference);
    free(head);
    vital_report(static_cast<int>(severity), text.c_str());
}

struct CheckTimes {
    sim_time test_delay, reference_delay;
    sim_time setup_high, setup_low, hold_high, hold_low;
};

// The setup/hold core shared by the setup/hold and recovery/removal checks.
void internal_timing_check(uint8_t test_value, const CheckTimes& c, vital_timing_data& d,
                           bool reference_edge, bool test_event, check_record& r, bool msg_on) {
    r.state = to_x01(test_value);
    if (reference_edge) {
        // A test event sets setup_enable and the next edge clears it, so a test change is measured
        // only against the first edge after it. If both come together, this branch runs with an
        // observed time of 0 and the hold branch is skipped.
        if (d.setup_enable) {
            r.observed = d.reference_time - d.test_time;
            r.expected = by_state(r.state, c.setup_low, c.setup_high);
            r.violation = r.observed < r.expected;
            d.setup_enable = 0;
        }
    } else if (test_event) {
        // The reference edge sets hold_enable. A test event that meets the limit leaves it set and
        // a violation clears it, so one edge gives at most one hold violation.
        if (d.hold_enable) {
            r.observed = d.test_time - d.reference_time;
            // The limits are swapped compared with setup. The test value is already the new one,
            // so '0' means that a high level has just ended and hold_high applies.
            r.expected = by_state(r.state, c.hold_high, c.hold_low);
            r.violation = r.observed < r.expected;
            d.hold_enable = !r.violation;
        }
    }
    if (!msg_on || !r.violation) return;
    // Taking its own delay off each time gives the undelayed times, whose order decides the kind.
    // With delays 3 for test and 1 for reference and an edge at 101, a test event at 100 gives -1
    // <= 2, so SETUP, observed 1 + 3 - 1 = 3, at 100. A test event at 104 gives 3 > 2, so HOLD,
    // observed 3 + 1 - 3 = 1, at 101.
    const double bias = double(c.test_delay) - double(c.reference_delay);
    if (signed_real(d.test_time - d.reference_time) <= bias) {
        r.kind = SETUP;
        // A very large limit could overflow when the delays are applied, so a value above the
        // bound becomes the saturation value.
        const sim_time saturation = 0x7fffffff7fffffffull;
        const double bound = double(saturation) - bias;
        for (sim_time* t : {&r.observed, &r.expected})
            *t = double(*t) > bound ? saturation : *t + c.test_delay - c.reference_delay;
        r.detection = d.reference_time - c.reference_delay;
    } else {
        r.kind = HOLD;
        r.observed += c.reference_delay - c.test_delay;
        r.expected += c.reference_delay - c.test_delay;
        r.detection = d.test_time - c.test_delay;
    }
}

// Steps shared by the setup/hold and recovery/removal checks: the first
// call's values, the reference edge and the test event.
void note_changes(vital_timing_data& d, uint8_t test, uint8_t reference, uint32_t transition,
                  bool* edge, bool* event) {
    // On the first call the last values are the present ones, so no edge is seen. A test value of
    // 'Z' still counts as an event, because it is stored as 'X' and then compared as 'Z'.
    if (!d.not_first) {
        d.test_last = to_x01(test);
        d.reference_last = to_x01(reference);
        d.not_first = 1;
    }
    const uint8_t ref_now = to_x01(reference);
    *edge = edge_matches(transition, static_cast<uint8_t>(d.reference_last), ref_now);
    d.reference_last = ref_now;
    if (*edge) {
        d.reference_time = sim_now();
        d.hold_enable = 1;
    }
    const uint8_t test_now = to_x01z(test);
    *event = d.test_last != test_now;
    d.test_last = test_now;
    if (*event) {
        d.test_time = sim_now();
        d.setup_enable = 1;
    }
}

}  // namespace

ORV_SERVICE_ENTRY void vital_setup_hold_check(
    uint8_t* violation, vital_timing_data* data, signal_value_ref test_signal,
    const uint32_t* test_name, const sim_time* test_delay, signal_value_ref reference_signal,
    const uint32_t* reference_name, const sim_time* reference_delay, const sim_time* setup_high,
    const sim_time* setup_low, const sim_time* hold_high, const sim_time* hold_low,
    uint32_t check_enabled, uint32_t reference_edge, const uint32_t* header, uint32_t x_on,
    uint32_t msg_on, uint32_t severity) {
    *violation = LOGIC_0;
    if (checks_off()) return;
    const uint8_t test = signal_value(test_signal);
    bool edge, event;
    // Runs even when the check is disabled, so that the last values and times are right once it is
    // enabled.
    note_changes(*data, test, signal_value(reference_signal), reference_edge, &edge, &event);
    if (!check_enabled) return;
    const CheckTimes c{*test_delay, *reference_delay, *setup_high,
                       *setup_low,  *hold_high,       *hold_low};
    check_record r;
    internal_timing_check(test, c, *data, edge, event, r, msg_on);
    if (!r.violation) return;
    if (msg_on) report_timing_violation(test_name, reference_name, header, r, severity);
    // The message and the 'X' result are independent; either can be switched off alone.
    if (x_on) *violation = LOGIC_X;
}

ORV_SERVICE_ENTRY void vital_recovery_removal_check(
    uint8_t* violation, vital_timing_data* data, signal_value_ref test_signal,
    const uint32_t* test_name, const sim_time* test_delay, signal_value_ref reference_signal,
    const uint32_t* reference_name, const sim_time* reference_delay, const sim_time* recovery,
    const sim_time* removal, uint32_t active_low, uint32_t check_enabled, uint32_t reference_edge,
    const uint32_t* header, uint32_t x_on, uint32_t msg_on, uint32_t severity) {
    *violation = LOGIC_0;
    if (checks_off()) return;
    const uint8_t test = signal_value(test_signal);
    bool edge, event;
    note_changes(*data, test, signal_value(reference_signal), reference_edge, &edge, &event);
    if (!check_enabled) return;
    // Only the limits for the inactive level of the test signal are set; the others are 0 and
    // cannot be violated. With active_low a '1' picks recovery as setup_high and removal as
    // hold_low; otherwise a '0' picks setup_low and hold_high. An 'X' takes the larger limit and
    // is checked as well.
    const CheckTimes c = active_low
                             ? CheckTimes{*test_delay, *reference_delay, *recovery, 0, 0, *removal}
                             : CheckTimes{*test_delay, *reference_delay, 0, *recovery, *removal, 0};
    check_record r;
    internal_timing_check(test, c, *data, edge, event, r, msg_on);
    if (!r.violation) return;
    // The shared core knows only SETUP and HOLD, so the kind is renamed before the message is
    // built.
    r.kind = r.kind == SETUP ? RECOVERY : REMOVAL;
    if (msg_on) report_timing_violation(test_name, reference_name, header, r, severity);
    if (x_on) *violation = LOGIC_X;
}

ORV_SERVICE_ENTRY void vital_period_pulse_check(
    uint8_t* violation, vital_period_data* data, signal_value_ref test_signal,
    const uint32_t* test_name, const sim_time* test_delay, const sim_time* period,
    const sim_time* pulse_high, const sim_time* pulse_low, uint32_t check_enabled,
    const uint32_t* header, uint32_t x_on, uint32_t msg_on, uint32_t severity) {
    *violation = LOGIC_0;
    if (checks_off()) return;
    vital_period_data& d = *data;
    const uint8_t test = to_x01(signal_value(test_signal));
    // Both times start one longest limit before time 0. With a period of 10 and pulse widths of 4
    // they stand for -10, so an edge at 0 observes 10, which is not below the period.
    if (!d.not_first) {
        // The first edge never violates.
        d.rise_time = d.fall_time = 0 - std::max(*period, std::max(*pulse_high, *pulse_low));
        d.last = test;
        d.not_first = 1;
    }
    const auto last = static_cast<uint8_t>(d.last);
    // The comparison is in X01, so '1' to 'H' or 'X' to 'Z' is no change and leaves the times
    // alone.
    if (last == test) return;
    const sim_time now = sim_now();
    bool period_test = true;
    sim_time period_observed = 0;
    // A period runs between two arrivals at the same level, '1' here and '0' below, whether from
    // the opposite level or from 'X'. A move to 'X' has no period test.
    if (edge_matches(EDGE_P, last, test)) {
        period_observed = now - d.rise_time;
        d.rise_time = now;
    } else if (edge_matches(EDGE_N, last, test)) {
        period_observed = now - d.fall_time;
        d.fall_time = now;
    } else {
        period_test = false;
    }
    check_record pulse;
    bool pulse_test = true;
    // A pulse ends when its level is left, even towards 'X'. A fall at 100 and a rise at 103 give
    // a low pulse of 3, a violation if pulse_low is 5. Leaving 'X' ends no pulse.
    if (edge_matches(EDGE_LOW_P, last, test)) {
        pulse.observed = now - d.fall_time;
        pulse.expected = *pulse_low;
    } else if (edge_matches(EDGE_LOW_N, last, test)) {
        pulse.observed = now - d.rise_time;
        pulse.expected = *pulse_high;
    } else {
        pulse_test = false;
    }
    if (check_enabled) {
        if (pulse_test && pulse.observed < pulse.expected) {
            if (x_on) *violation = LOGIC_X;
            pulse.violation = true;
            pulse.kind = PULSE_WIDTH;
            pulse.detection = now - *test_delay;
            // The message names the level that just ended, while the period message below names
            // the new one.
            pulse.state = last;
            if (msg_on) report_timing_violation(test_name, nullptr, header, pulse, severity);
        }
        // One edge can break both limits; each then gets its own message, the pulse width first.
        if (period_test && period_observed < *period) {
            if (x_on) *violation = LOGIC_X;
            check_record r;
            r.violation = true;
            r.kind = PERIOD;
            r.observed = period_observed;
            r.expected = *period;
            r.detection = now - *test_delay;
            r.state = test;
            if (msg_on) report_timing_violation(test_name, nullptr, header, r, severity);
        }
    }
    d.last = test;
}

namespace {

// Transition classes of a std_ulogic value for the delay tables.
enum DelayClass { CLASS_0, CLASS_1, CLASS_Z, CLASS_OTHER };

DelayClass delay_class(uint32_t v) {
    switch (v) {
    case 2:
    case 6: return CLASS_0;  // '0' 'L'
    case 3:
    case 7: return CLASS_1;  // '1' 'H'
    case LOGIC_Z: return CLASS_Z;
    default: return CLASS_OTHER;
    }
}

// Element indices: tr01 tr10 tr0z trz1 tr1z trz0.
enum { TR01, TR10, TR0Z, TRZ1, TR1Z, TRZ0 };

// One delay, or the smaller or larger of two.
struct DelayChoice {
    enum { ONE, MIN, MAX } how;
    int a;
    int b = 0;
};

// ONE returns a pointer into the caller's array, while MIN and MAX put their result in the arena.
const sim_time* chosen_delay(const sim_time* delays, DelayChoice c) {
    if (c.how == DelayChoice::ONE) return &delays[c.a];
    auto* t = static_cast<sim_time*>(arena_alloc(sizeof(sim_time)));
    *t = c.how == DelayChoice::MIN ? std::min(delays[c.a], delays[c.b])
                                   : std::max(delays[c.a], delays[c.b]);
    return t;
}

}  // namespace

// The old value picks the row and the new one the column, though new_value is the first argument.
// From '0' (2) to 'Z' (4), six delays give TR0Z, delays[2], and two give TR01, delays[0].
ORV_SERVICE_ENTRY const sim_time* vital_calc_delay(uint32_t new_value, uint32_t old_value,
                                                   const sim_time* delays, uint32_t count) {
    using D = DelayChoice;
    // [old][new] with the classes 0, 1, 'Z', other.
    static const DelayChoice kTwo[4][4] = {
        {{D::ONE, TR10}, {D::ONE, TR01}, {D::ONE, TR01}, {D::ONE, TR01}},
        {{D::ONE, TR10}, {D::ONE, TR01}, {D::ONE, TR10}, {D::ONE, TR10}},
        {{D::ONE, TR10}, {D::ONE, TR01}, {D::MAX, TR01, TR10}, {D::MIN, TR01, TR10}},
        {{D::ONE, TR10}, {D::ONE, TR01}, {D::MAX, TR01, TR10}, {D::MAX, TR01, TR10}},
    };
    // Going from a known level or 'Z' to an unknown takes the smaller delay, and leaving an
    // unknown takes the larger, so the unknown lasts as long as the delays allow.
    static const DelayChoice kSix[4][4] = {
        {{D::ONE, TR10}, {D::ONE, TR01}, {D::ONE, TR0Z}, {D::MIN, TR01, TR0Z}},
        {{D::ONE, TR10}, {D::ONE, TR01}, {D::ONE, TR1Z}, {D::MIN, TR10, TR1Z}},
        {{D::ONE, TRZ0}, {D::ONE, TRZ1}, {D::MAX, TR0Z, TR1Z}, {D::MIN, TRZ1, TRZ0}},
        {{D::MAX, TR10, TRZ0}, {D::MAX, TR01, TRZ1}, {D::MAX, TR1Z, TR0Z}, {D::MAX, TR10, TR01}},
    };
    // Any count but 2 uses the second table, which reaches up to delays[5], so the array then
    // needs six elements.
    const auto& table = count == 2 ? kTwo : kSix;
    return chosen_delay(delays, table[delay_class(old_value)][delay_class(new_value)]);
}
