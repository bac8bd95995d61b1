// A sampling profiler of the compiled design: a profiling timer counts the
// code addresses it interrupts, and the report maps them to source lines.
#pragma once

#include <csignal>
#include <cstdint>
#include <sys/time.h>

struct ProfilerState {
    uint32_t* histogram = nullptr;  // one counter per byte of the code part
    uint32_t size = 0;              // bytes of the histogram
    uintptr_t offset = 0;           // the address of counter 0
    uint32_t scale = 0;             // 0 while stopped
    uint32_t total = 0;             // samples taken
    uint32_t outside = 0;           // samples outside the histogram
    struct sigaction previous_action = {};
    struct itimerval previous_timer = {};
};

// Samples the design's code from now on.
void profile_start();
// Stops sampling and prints the samples by source line.
void profile_report();
