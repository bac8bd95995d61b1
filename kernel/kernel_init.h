// Kernel initialisation: the service vector, the kernel records, the
// initialisation phase that runs every process to its first wait, and the
// clean-up of a previous simulation.
#pragma once

#include <cstdint>

struct transaction;

struct InitState {
    bool first_init = true;          // cleared at the end of every init_kernel
    uint32_t startup_count = ~0u;    // processes started; all ones after the phase
    uint32_t dummy_instance = 0;     // instance data of list-1 processes
    uint32_t kept_services[3] = {};  // slots 0x20, 0xd0, 0xd4 during the phase
};

void init_kernel(const char* setup_file, int reload);
void run_initialisation();
void commit_initial_assignments();
void reset_scheduler();
void free_kernel_blocks();
// Writes the kernel's entry addresses into the image header.
void write_service_vector(uint8_t* header);
