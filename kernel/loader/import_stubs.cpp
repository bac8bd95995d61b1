// Weak stand-ins for the import entries of kernel_entries.h: the import
// table stays complete, and compiled code that reaches one ends with an
// internal error naming it. A definition elsewhere replaces the stand-in.
#include "kernel/front_end.h"
#include "kernel/loader/kernel_entries.h"

#define IMPORT_STAND_IN(name)                                \
    extern "C" __attribute__((weak)) ORV_SERVICE void name() \
    {                                                        \
        fatal_error("S0001 : Internal error: " #name);       \
    }

IMPORT_STAND_IN(resolve_foreign_call)
IMPORT_STAND_IN(activate_gate)
IMPORT_STAND_IN(propagate_port)
IMPORT_STAND_IN(init_ax_sim)
IMPORT_STAND_IN(schedule_pin_change)
IMPORT_STAND_IN(ax_symbol)
IMPORT_STAND_IN(ax_settle)
IMPORT_STAND_IN(ax_run)
IMPORT_STAND_IN(array_compare)
IMPORT_STAND_IN(time_times_real)
IMPORT_STAND_IN(time_div_real)
IMPORT_STAND_IN(time_div_time)
IMPORT_STAND_IN(int_power)
IMPORT_STAND_IN(real_power)
