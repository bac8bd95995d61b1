// Kernel services that compiled code calls through the image header's
// service slots or binds through import fix-ups (cdecl, stack realigned on
// entry).
#pragma once

#include <cstdint>

#include "kernel/scheduler/event_queue.h"
#include "kernel/kernel.h"

struct interface_t;

#define ORV_SERVICE_ENTRY extern "C" ORV_SERVICE

// Waits (slots 0x18, 0x28, 0xa0, 0xcc) and the process switch (imports 14, 18).
ORV_SERVICE_ENTRY void wait_header();
ORV_SERVICE_ENTRY void wait_resume(uint32_t continuation, uint32_t timed);
ORV_SERVICE_ENTRY void wait_on(uint32_t continuation, uint32_t* sensitivity,
                               const sim_time* timeout);
extern "C" void wait_saving_stack(uint32_t continuation, uint32_t* sensitivity,
                                  const sim_time* timeout);
extern "C" void suspend_process();
extern "C" void resume_stub();
// Stores the design's six working registers into the switch's save area and
// loads them back (breakpoints); both preserve every register.
extern "C" void save_registers();
extern "C" void restore_registers();
ORV_SERVICE_ENTRY void callback_return(int result);

// Signal assignment (slots 0x20, 0xd0, 0xd4, 0xd8; imports 3, 7, 13, 15, 16).
ORV_SERVICE_ENTRY void signal_assignment(uint32_t flags, uint32_t size, uint8_t* target,
                                         uint8_t* flag_place, const uint8_t* value);
ORV_SERVICE_ENTRY void schedule_transaction(transaction* t);
ORV_SERVICE_ENTRY void schedule_initial_transaction(transaction* t);
ORV_SERVICE_ENTRY void service_nothing();
ORV_SERVICE_ENTRY void defer_assignment(uint32_t* active_list);
ORV_SERVICE_ENTRY void assign_now(uint32_t* active_list);
ORV_SERVICE_ENTRY void cancel_signal_transactions(uint8_t* target);
ORV_SERVICE_ENTRY interface_t* new_signal(uint8_t* place, uint32_t* event_list,
                                          uint32_t* active_list);
ORV_SERVICE_ENTRY transaction* new_transaction(uint32_t size);
ORV_SERVICE_ENTRY void VitalGlitch(uint32_t* signal, uint8_t* glitch_data,
                                   const uint32_t* port_name, uint32_t new_value,
                                   const sim_time* new_delay, uint32_t mode, uint32_t x_on,
                                   uint32_t msg_on, uint32_t severity);

// Reports (slots 0x0c, 0x30).
ORV_SERVICE_ENTRY void assert_violation(const uint32_t* message, const uint32_t* file,
                                        int32_t severity, int32_t line);
ORV_SERVICE_ENTRY void run_time_halt(const uint32_t* file, int32_t kind, int32_t line);

// Plain allocation for compiled code (slots 0xa4, 0xc4, 0xc8).
ORV_SERVICE_ENTRY void* kernel_malloc(uint32_t size);
ORV_SERVICE_ENTRY void kernel_free(void* block);
ORV_SERVICE_ENTRY void free_and_clear(void** cell);

// Array templates (slot 0x5c).
ORV_SERVICE_ENTRY void init_array(uint32_t* block, uint32_t flags);

// Value run time, 'IMAGE and 'VALUE, VHDL files and TEXTIO are declared in
// values/array_values.h, values/attributes.h, files/vhdl_files.h and
// files/textio.h.

// VITAL timing checks (slots 0xdc to 0xe8); times are passed by address, a
// signal as the address of its value pointer, names and the header message
// as string arguments.  The records are declared in vital/timing_checks.h.
struct vital_timing_data;
struct vital_period_data;
using signal_value_ref = uint8_t* const*;
ORV_SERVICE_ENTRY void vital_setup_hold_check(
    uint8_t* violation, vital_timing_data* data, signal_value_ref test_signal,
    const uint32_t* test_name, const sim_time* test_delay, signal_value_ref reference_signal,
    const uint32_t* reference_name, const sim_time* reference_delay, const sim_time* setup_high,
    const sim_time* setup_low, const sim_time* hold_high, const sim_time* hold_low,
    uint32_t check_enabled, uint32_t reference_edge, const uint32_t* header, uint32_t x_on,
    uint32_t msg_on, uint32_t severity);
ORV_SERVICE_ENTRY void vital_recovery_removal_check(
    uint8_t* violation, vital_timing_data* data, signal_value_ref test_signal,
    const uint32_t* test_name, const sim_time* test_delay, signal_value_ref reference_signal,
    const uint32_t* reference_name, const sim_time* reference_delay, const sim_time* recovery,
    const sim_time* removal, uint32_t active_low, uint32_t check_enabled, uint32_t reference_edge,
    const uint32_t* header, uint32_t x_on, uint32_t msg_on, uint32_t severity);
ORV_SERVICE_ENTRY void vital_period_pulse_check(
    uint8_t* violation, vital_period_data* data, signal_value_ref test_signal,
    const uint32_t* test_name, const sim_time* test_delay, const sim_time* period,
    const sim_time* pulse_high, const sim_time* pulse_low, uint32_t check_enabled,
    const uint32_t* header, uint32_t x_on, uint32_t msg_on, uint32_t severity);
// The address of the delay that applies to the change from `old_value` to
// `new_value` (std_ulogic positions) among `count` delays.
ORV_SERVICE_ENTRY const sim_time* vital_calc_delay(uint32_t new_value, uint32_t old_value,
                                                   const sim_time* delays, uint32_t count);
