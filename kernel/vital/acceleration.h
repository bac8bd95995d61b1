// VITAL acceleration libraries: the kernel's side of a library of gates
// that run in library time (32-bit counts) and drive VHDL signals through
// kernel transactions.
#pragma once

#include <cstdint>

#include "kernel/scheduler/record_pools.h"
#include "kernel/vital/ax_abi.h"

struct foreign_library;

// A library time in the time tree, with the gates due then.
struct ax_time_node {
    uint32_t time;
    ax_gate* head;  // a list head: only its links are used
    ax_time_node* left;
    ax_time_node* right;
    ax_time_node* parent;
};

// A pin change that waits behind an earlier change of the same pin.
struct ax_waiting {
    uint32_t time;
    uint8_t value;
    ax_pin* pin;
    ax_gate* gate;
    ax_waiting* next;
};

struct AxLibraryState {
    foreign_library* library = nullptr;  // one for the whole program run
    uint32_t* lib_now = nullptr;
    ax_init_lib init_lib = nullptr;
    double time_factor = 0;
    uint32_t run_start = 0;
    uint32_t run_limit = 0;
    uint32_t now = 0;  // the library time
    ax_time_node* root = nullptr;
    ax_time_node* current = nullptr;  // the earliest node
    ax_gate* evaluation = nullptr;    // head of the evaluation list
    ax_waiting* waiting = nullptr;    // in time order
    RecordPool<ax_time_node, 64, &ax_time_node::right> nodes;
    RecordPool<ax_gate, 64, &ax_gate::next> heads;
    RecordPool<ax_waiting, 64, &ax_waiting::next> waits;
};

// Clears the scheduler of the library (a new simulation).
void ax_reset();
// The earliest scheduled library time, or all ones.
uint32_t ax_next_time();
