// The simulation cycle: delta cycles and time advance, the simulation time
// and the requests that stop a run.
#pragma once

#include <cstdint>

#include "kernel/sim_time.h"

struct CycleState {
    uint8_t* header = nullptr;       // the image header; null before init_kernel
    uint32_t skip_continuation = 0;  // image_base - 1: continuation entries skipped
    sim_time previous_time = 0;      // now before the last time advance
    sim_time run_start = 0;
    sim_time stop_time = 0;
    sim_time last_stop = 0;  // now at the end of the last run
    bool halt_request = false;
    bool stop_request = false;
    bool step_request = false;
    uint32_t phase = 3;          // 1 schedule list, 2 wake list, 3 between deltas
    uint32_t resumed_count = 0;  // processes resumed in this run
    bool ran_since_init = false;
};

void run_for(sim_time duration);
void apply_current_transactions();
int advance_time();
void run_to_next_process();
int run_progress();
void next_event_time(sim_time* out);
// Sets the halt request and the halted state (failures, run-time errors).
void halt_simulation();
// True while a design is loaded and initialised.
bool design_loaded();
