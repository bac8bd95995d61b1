// Kernel entries that only import fix-ups bind (foreign calls, VITAL
// acceleration, arithmetic); the other imported entries are declared in
// services.h.  The number after each is its import id.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"

#define ORV_IMPORT_ENTRY extern "C" ORV_SERVICE

// Foreign subprogram calls: the routine's address for a specification text.
ORV_IMPORT_ENTRY void* resolve_foreign_call(uint32_t length, const char* text);  // 4

// VITAL acceleration libraries.
ORV_IMPORT_ENTRY void activate_gate(void* gate);                        // 5
ORV_IMPORT_ENTRY void propagate_port(void* port, uint32_t output_pin);  // 6
ORV_IMPORT_ENTRY void init_ax_sim(const uint32_t* instance_path, uint32_t port_count,
                                  double time_factor, uint32_t library, const char* port_names,
                                  void* first_port);                                   // 8
ORV_IMPORT_ENTRY void schedule_pin_change(void* pin, void* gate, uint32_t input_pin);  // 9
ORV_IMPORT_ENTRY void* ax_symbol(const char* name);                                    // 10
ORV_IMPORT_ENTRY void ax_settle();                                                     // 11
ORV_IMPORT_ENTRY uint32_t ax_run(const uint32_t* start_time);                          // 12

// Arithmetic (imports 17, 19 to 23) is declared in values/arithmetic.h.
