// The simulation cycle: run_for, delta cycles, time advance.
#include "kernel/scheduler/sim_cycle.h"

#include <string>

#include "kernel/scheduler/event_queue.h"
#include "kernel/front_end.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/commands/watch_records.h"
#include "kernel/debug/breakpoints.h"
#include "kernel/scheduler/processes.h"
#include "kernel/recovery.h"
#include "kernel/runtime.h"
#include "kernel/scheduler/signals.h"

namespace {

// Runs the simulation as delta cycles, steered by the phase in the kernel's cycle state.
// start_delta applies pending assignments and, with nothing runnable, moves the time on through
// advance_time. run_current_list then resumes the processes, and next_phase goes from the schedule
// list to the wake list and on to a new delta. run_for repeats this up to a stop time, which must
// be set before a delta starts because advance_time compares against it.
CycleState& cy() { return kernel().cycle; }

// Postponed processes do not count here; start_delta turns to them once these three lists are
// empty.
bool lists_empty() {
    const ProcessState& p = kernel().processes;
    return !p.current && !p.schedule && !p.wake;
}

void print_time(bool first) {
    std::string line = (first ? "time: " : "") + time_text(sim_now(), 6);
    textio_write_line(line.c_str());
}

// Starts the next delta: the signals of the last one lose their active and
// event bits, the deferred assignments and the transactions of now are
// applied; when nothing is runnable the time advances.
void start_delta(bool first_of_run, bool verbose) {
    ProcessState& p = kernel().processes;
    clear_changed_signals();
    apply_deferred_assignments();
    apply_current_transactions();
    if (lists_empty()) {
        if (!p.postponed) {
            sim_time before = sim_now();
            for (;;) {
                apply_current_transactions();
                wake_timed_processes();
                // Postponed processes woken here run before the time moves on.
                if (!lists_empty() || p.postponed) break;
                // Zero means nothing is due by the stop time; the phase then stays 3 with empty
                // lists, which ends the loop in run_cycle.
                if (!advance_time()) break;
            }
            if (verbose && sim_now() != before) print_time(first_of_run);
        }
        if (lists_empty()) {
            if (p.postponed) {
                p.current = p.postponed;
                p.postponed = nullptr;
                // Phase 2 makes next_phase open a new delta once the postponed processes have run.
                cy().phase = 2;
            }
            return;
        }
    }
    cy().phase = 1;
    // May be null when only the wake list has entries; next_phase then moves straight on to that
    // list.
    p.current = p.schedule;
    clear_schedule_set();
}

// The next phase of the delta; a new delta after the last one.
void next_phase(bool verbose) {
    ProcessState& p = kernel().processes;
    CycleState& c = cy();
    if (c.phase == 1 && p.wake) {
        p.current = p.wake;
        p.wake = nullptr;
        c.phase = 2;
        return;
    }
    c.phase = 3;
    start_delta(false, verbose);
}

ORV_HOT_PATH void run_current_list() {
    ProcessState& p = kernel().processes;
    CycleState& c = cy();
    // A halt or stop leaves the remaining entries in p.current and the phase unchanged, so a later
    // run can go on from there.
    while (!c.halt_request && !c.stop_request && p.current) {
        run_entry* e = p.current;
        // Unlinked before the process runs, while the entry itself is given back only after its
        // last use below.
        p.current = e->next;
        set_header_word(vx::HDR_WAKE_REASON, e->timed_out);
        current_process() = e->process;
        resume_process(e->continuation);
        if (c.step_request) c.stop_request = true;
        ++c.resumed_count;
        give_run_entry(e);
    }
}

}  // namespace

bool design_loaded() {
    // The header is the loaded image's once init_kernel has run for it.
    const uint8_t* base = kernel().loader.image_base;
    return base && cy().header == base;
}

void halt_simulation() {
    cy().halt_request = true;
    // run_cycle turns only the running state into ready, so this state outlasts the end of the
    // run.
    kernel().state = STATE_HALTED;
}

namespace {

void run_cycle(sim_time duration) {
    Kernel& k = kernel();
    CycleState& c = cy();
    const bool verbose = k.settings.verbose_time;
    k.state = STATE_RUNNING;
    c.stop_request = false;
    c.resumed_count = 0;
    c.run_start = sim_now();
    // Counts from the last stop, not from now, which run_to_next_process may have moved. With
    // last_stop 100, now 180 and a duration of 50, the stop time is 150: nothing runs and
    // last_stop becomes 150. Another 50 gives 200, and the run proceeds.
    c.stop_time = time_sum(c.last_stop, duration);
    if (c.stop_time < sim_now()) {
        c.last_stop = c.stop_time;
        k.state = STATE_READY;
        c.stop_request = false;
        c.resumed_count = 0;
        return;
    }
    // A process stopped at a breakpoint goes on first.
    if (!c.halt_request && resume_breakpoint_process() && c.step_request) c.stop_request = true;
    if (!c.halt_request && !c.stop_request && c.phase == 3) start_delta(true, verbose);
    for (;;) {
        if (c.halt_request || c.stop_request) break;
        if (c.phase == 3) {
            if (lists_empty()) break;
            start_delta(false, verbose);
            continue;
        }
        run_current_list();
        arena_reset();
        if (c.halt_request || c.stop_request) break;
        next_phase(verbose);
    }
    record_history();
    // With nothing left to do by the stop time, the time still moves up to it; a halted or stopped
    // run keeps the time it reached.
    if (!c.halt_request && !c.stop_request && sim_now() != c.stop_time) {
        c.previous_time = sim_now();
        sim_now() = c.stop_time;
    }
    if (k.state == STATE_RUNNING) k.state = STATE_READY;
    c.last_stop = sim_now();
}

}  // namespace

void run_for(sim_time duration) {
    cy().ran_since_init = true;
    // A fatal error ends the run; the design is defunct until reloaded.
    if (!run_recoverable([&] { run_cycle(duration); })) {
        kernel().state = STATE_DEFUNCT;
        // The error cut run_cycle off before it could record this.
        cy().last_stop = sim_now();
    }
}

ORV_HOT_PATH void apply_current_transactions() {
    EventQueueState& q = event_queue();
    const sim_time now = sim_now();
    // Looks only at the head, so the queue must be ordered by time.
    while (q.head && q.head->time == now) {
        transaction* t = q.head;
        apply_transaction(t);
        remove_transaction(t);
    }
}

int advance_time() {
    CycleState& c = cy();
    EventQueueState& q = event_queue();
    sim_time w;
    next_wake_time(&w);
    const transaction* first = q.head;
    // On a tie the transaction goes first, and start_delta's loop wakes the processes at that same
    // time afterwards.
    if (w <= c.stop_time && (!first || w < first->time)) {
        record_history();
        if (w != ~sim_time(0)) {
            c.previous_time = sim_now();
            sim_now() = w;
            wake_timed_processes();
            return 1;
        }
        // Reached only with an unlimited stop time and no transaction queued: a wake time of all
        // ones means no process is waiting for a time.
        kernel().state = STATE_COMPLETE;
        c.halt_request = true;
        return 0;
    }
    if (first && first->time <= c.stop_time) {
        record_history();
        c.previous_time = sim_now();
        sim_now() = first->time;
        transaction* t = q.head;
        apply_transaction(t);
        remove_transaction(t);
        return 1;
    }
    return 0;
}

void run_to_next_process() {
    CycleState& c = cy();
    ProcessState& p = kernel().processes;
    c.ran_since_init = true;
    // No time limit, so the search ends at a runnable process, a request or the end of all
    // activity.
    c.stop_time = ~sim_time(0);
    c.stop_request = false;
    if (c.phase == 3) start_delta(false, false);
    while (!p.current && !c.halt_request && !c.stop_request) {
        if (c.phase == 3) {
            if (lists_empty()) break;
            start_delta(false, false);
        } else {
            next_phase(false);
        }
    }
    record_history();
    // Running out of events here is not kept as completion: the halt is withdrawn so that a later
    // run can start a delta.
    if (kernel().state == STATE_COMPLETE) {
        kernel().state = STATE_READY;
        c.halt_request = false;
        c.phase = 3;
    }
}

int run_progress() {
    const CycleState& c = cy();
    // Also keeps the divisor below above zero. For a run from 100 to 300, a time of 150 gives 25.
    if (kernel().state != STATE_RUNNING || c.stop_time <= c.run_start) return 100;
    long double done = static_cast<long double>(sim_now() - c.run_start);
    long double total = static_cast<long double>(c.stop_time - c.run_start);
    return static_cast<int>(100.0L * done / total);
}

void next_event_time(sim_time* out) {
    next_wake_time(out);
    const transaction* first = event_queue().head;
    if (first && first->time < *out) *out = first->time;
}
