// Kernel entries that the start-up and the front-end hooks call and that
// later parts of the kernel provide.  pending.cpp holds weak stand-ins with
// the least behaviour the start-up needs; a part that defines one of these
// entries (with exactly this signature) replaces its stand-in at link time.
#pragma once

#include "kernel/kernel.h"

struct Tcl_Interp;
struct interface_t;

// Value run time: the arena's first block and the value heap.
void init_miniheap();
// VHDL files: the file table with std_input and std_output.
void init_vhdl_files();
void close_vhdl_files();
// Breakpoints set again after a reload.
void rearm_breakpoints();
