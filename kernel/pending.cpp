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

PENDING void run_refresh_handlers(Tcl_Interp*) {}

PENDING int add_kwatch(interface_t*, int)
{
    return 1;
}

PENDING void remove_kwatch(const char*, int) {}

PENDING void record_history() {}

PENDING void restart_kwatches() {}

PENDING void read_setup_file(const char*, int) {}

PENDING void rearm_breakpoints() {}
