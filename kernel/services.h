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
ORV_SERVICE_ENTRY void wait_on(uint32_t continuation, uint32_t* sensitivity, const sim_time* timeout);
extern "C" void wait_saving_stack(uint32_t continuation, uint32_t* sensitivity, const sim_time* timeout);
extern "C" void suspend_process();
extern "C" void resume_stub();
// Stores the design's six working registers into the switch's save area and
// loads them back (breakpoints); both preserve every register.
extern "C" void save_registers();
extern "C" void restore_registers();
ORV_SERVICE_ENTRY void callback_return(int result);

// Signal assignment (slots 0x20, 0xd0, 0xd4, 0xd8; imports 3, 7, 13, 15, 16).
ORV_SERVICE_ENTRY void signal_assignment(uint32_t flags, uint32_t size, uint8_t* target, uint8_t* flag_place,
                                         const uint8_t* value);
ORV_SERVICE_ENTRY void schedule_transaction(transaction* t);
ORV_SERVICE_ENTRY void schedule_initial_transaction(transaction* t);
ORV_SERVICE_ENTRY void service_nothing();
ORV_SERVICE_ENTRY void defer_assignment(uint32_t* active_list);
ORV_SERVICE_ENTRY void assign_now(uint32_t* active_list);
ORV_SERVICE_ENTRY void cancel_signal_transactions(uint8_t* target);
ORV_SERVICE_ENTRY interface_t* new_signal(uint8_t* place, uint32_t* event_list, uint32_t* active_list);
ORV_SERVICE_ENTRY transaction* new_transaction(uint32_t size);
ORV_SERVICE_ENTRY void VitalGlitch(uint32_t* signal, uint8_t* glitch_data, const uint32_t* port_name,
                                   uint32_t new_value, const sim_time* new_delay, uint32_t mode, uint32_t x_on,
                                   uint32_t msg_on, uint32_t severity);

// Reports (slots 0x0c, 0x30).
ORV_SERVICE_ENTRY void assert_violation(const uint32_t* message, const uint32_t* file, int32_t severity,
                                        int32_t line);
ORV_SERVICE_ENTRY void run_time_halt(const uint32_t* file, int32_t kind, int32_t line);

// Plain allocation for compiled code (slots 0xa4, 0xc4, 0xc8).
ORV_SERVICE_ENTRY void* kernel_malloc(uint32_t size);
ORV_SERVICE_ENTRY void kernel_free(void* block);
ORV_SERVICE_ENTRY void free_and_clear(void** cell);

// Services of later parts of the kernel; service_stubs.cpp holds weak
// stand-ins that end with an internal error naming the service.
#define ORV_PENDING_SERVICE extern "C" ORV_SERVICE void
ORV_PENDING_SERVICE new_array_value();
ORV_PENDING_SERVICE init_array();
ORV_PENDING_SERVICE active_values();
ORV_PENDING_SERVICE array_shift();
ORV_PENDING_SERVICE declare_vhdl_file();
ORV_PENDING_SERVICE destroy_vhdl_file();
ORV_PENDING_SERVICE vhdl_read();
ORV_PENDING_SERVICE vhdl_read_length();
ORV_PENDING_SERVICE vhdl_write();
ORV_PENDING_SERVICE vhdl_endfile();
ORV_PENDING_SERVICE textio_readline();
ORV_PENDING_SERVICE textio_writeline();
ORV_PENDING_SERVICE textio_read();
ORV_PENDING_SERVICE textio_write();
ORV_PENDING_SERVICE textio_endline();
ORV_PENDING_SERVICE concat_arrays();
ORV_PENDING_SERVICE nested_to_array();
ORV_PENDING_SERVICE value_of_real();
ORV_PENDING_SERVICE vhdl_file_close();
ORV_PENDING_SERVICE vhdl_file_open();
ORV_PENDING_SERVICE vhdl_file_open_status();
ORV_PENDING_SERVICE range_array();
ORV_PENDING_SERVICE image_of();
ORV_PENDING_SERVICE value_of_int();
ORV_PENDING_SERVICE vital_recovery_removal_check();
ORV_PENDING_SERVICE vital_setup_hold_check();
ORV_PENDING_SERVICE vital_period_pulse_check();
ORV_PENDING_SERVICE vital_calc_delay();
