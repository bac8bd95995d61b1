// Setup files (step and view settings, watches, traces, stimulus files) and
// stimulus files (timed values for one signal).
#pragma once

#include <cstdint>
#include <string>

#include "kernel/sim_time.h"

struct interface_t;
struct signal_desc;

struct SetupState {
    sim_time step_duration = 100'000'000;  // the interactive simulator's Step amount
    double view_width = 0;                 // its trace window's span in femtoseconds
    std::string dump_file;                 // kept, not used
};

// Reads and carries out a setup file; with `skip_watches` watch and trace
// lines do nothing.  Errors are reported and reading goes on.
void read_setup_file(const char* name, int skip_watches);
// Drives one signal from a stimulus file.
void read_stimulus_file(const char* name, interface_t* node);
// Queues one stimulus value at now + time, again every period when a period
// text is given (a period of 0 applies it once).
void schedule_stimulus(const signal_desc* d, const char* time, const char* period, uint32_t value);
// Traces every signal of a node list, blocks recursed.
void trace_all(interface_t* list);
