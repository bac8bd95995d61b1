// Kernel entries that import fix-ups bind and that no part of the kernel
// provides yet: import_stubs.cpp holds weak stand-ins; the part that builds
// one moves its declaration, with its parameters, to its own header. The
// others are declared in services.h.
#pragma once

#include "kernel/kernel.h"

#define ORV_IMPORT_ENTRY extern "C" ORV_SERVICE void

ORV_IMPORT_ENTRY resolve_foreign_call();  // 4
ORV_IMPORT_ENTRY activate_gate();         // 5
ORV_IMPORT_ENTRY propagate_port();        // 6
ORV_IMPORT_ENTRY init_ax_sim();           // 8
ORV_IMPORT_ENTRY schedule_pin_change();   // 9
ORV_IMPORT_ENTRY ax_symbol();             // 10
ORV_IMPORT_ENTRY ax_settle();             // 11
ORV_IMPORT_ENTRY ax_run();                // 12
ORV_IMPORT_ENTRY array_compare();         // 17
ORV_IMPORT_ENTRY time_times_real();       // 19
ORV_IMPORT_ENTRY time_div_real();         // 20
ORV_IMPORT_ENTRY time_div_time();         // 21
ORV_IMPORT_ENTRY int_power();             // 22
ORV_IMPORT_ENTRY real_power();            // 23
