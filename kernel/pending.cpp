// Weak stand-ins for the entries declared in pending.h (see there).
#include "kernel/pending.h"

#include "kernel/front_end.h"
#include "kernel/runtime.h"

#define PENDING __attribute__((weak))

PENDING void init_miniheap()
{
    arena_init();
}

PENDING void init_vhdl_files() {}

PENDING void close_vhdl_files() {}

PENDING void rearm_breakpoints() {}
