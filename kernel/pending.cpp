// Weak stand-ins for the entries declared in pending.h (see there).
#include "pending.h"

#include "front_end.h"
#include "runtime.h"

#define PENDING __attribute__((weak))

// Opens the executable so that a missing file is reported; reads nothing.
PENDING int load_bin(const char* name)
{
    FILE* f = search_open(name, "rb");
    if (!f)
        fatal_error("S0005 : Could not open binary file");
    fclose(f);
    return 1;
}

PENDING void init_kernel(const char*, int)
{
    kernel().state = STATE_READY;
}

PENDING void init_miniheap()
{
    arena_init();
}

PENDING void init_vhdl_files() {}

PENDING void close_vhdl_files() {}

PENDING int init_sim_commands(Tcl_Interp*)
{
    return 0;
}

PENDING void run_refresh_handlers(Tcl_Interp*) {}

PENDING void run_for(sim_time) {}

PENDING int add_kwatch(interface_t*, int)
{
    return 1;
}

PENDING void remove_kwatch(const char*, int) {}

PENDING void record_history() {}

PENDING void restart_kwatches() {}

PENDING void read_setup_file(const char*, int) {}

PENDING void rearm_breakpoints() {}
