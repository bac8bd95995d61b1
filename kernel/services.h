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

// Value run time (slots 0x4c, 0x5c, 0x60, 0x64, 0x94, 0x98, 0xb8): array
// values from layout templates, concatenation, shifts, active elements.
ORV_SERVICE_ENTRY uint32_t* new_array_value(uint32_t* block, uint32_t mode);
ORV_SERVICE_ENTRY void init_array(uint32_t* block, uint32_t flags);
ORV_SERVICE_ENTRY void* active_values(uint32_t* block);
ORV_SERVICE_ENTRY void array_shift(uint32_t op, uint8_t* destination, const uint8_t* source, uint32_t count,
                                   int32_t amount);
ORV_SERVICE_ENTRY void* concat_arrays(uint32_t* block);
ORV_SERVICE_ENTRY uint32_t* nested_to_array(uint32_t* block);
ORV_SERVICE_ENTRY void* range_array(const int32_t* range);

// 'IMAGE and 'VALUE (slots 0xbc, 0xc0, 0xa8); type names and texts are
// string argument records.
ORV_SERVICE_ENTRY uint32_t* image_of(const uint32_t* type_name, const void* value);
ORV_SERVICE_ENTRY uint32_t value_of_int(const uint32_t* type_name, const uint32_t* text);
ORV_SERVICE_ENTRY float value_of_real(const uint32_t* type_name, const uint32_t* text);

// VHDL files (slots 0x68 to 0x7c, 0xac to 0xb4); file names are string
// argument records.
ORV_SERVICE_ENTRY int32_t declare_vhdl_file(const uint32_t* name, uint32_t open_kind, const uint32_t* type_name);
ORV_SERVICE_ENTRY int32_t destroy_vhdl_file(int32_t file);
ORV_SERVICE_ENTRY void vhdl_read(int32_t file, uint8_t* value);
ORV_SERVICE_ENTRY void vhdl_read_length(int32_t file, uint8_t* value, uint32_t* length);
ORV_SERVICE_ENTRY void vhdl_write(int32_t file, const uint8_t* value);
ORV_SERVICE_ENTRY int32_t vhdl_endfile(int32_t file);
ORV_SERVICE_ENTRY void vhdl_file_close(int32_t file);
ORV_SERVICE_ENTRY void vhdl_file_open(int32_t file, const uint32_t* name, uint32_t open_kind);
ORV_SERVICE_ENTRY void vhdl_file_open_status(uint8_t* status, int32_t file, const uint32_t* name, uint32_t open_kind);

// TEXTIO (slots 0x80 to 0x90); a line variable holds a pointer to a line.
ORV_SERVICE_ENTRY void textio_readline(int32_t file, void** line);
ORV_SERVICE_ENTRY void textio_writeline(int32_t file, void** line);
ORV_SERVICE_ENTRY void textio_read(uint32_t selector, void** line, uint8_t* value, uint8_t* good);
ORV_SERVICE_ENTRY void textio_write(uint32_t kind, void** line, const void* value, uint32_t justification,
                                    int32_t width, const void* digits_or_unit);
ORV_SERVICE_ENTRY int32_t textio_endline(const void* line);

// VITAL timing checks (slots 0xdc to 0xe8); times are passed by address.
ORV_SERVICE_ENTRY void vital_setup_hold_check(
    uint8_t* violation, uint8_t* timing_data, const uint8_t* test_signal, const uint32_t* test_name,
    const sim_time* test_delay, const uint8_t* reference_signal, const uint32_t* reference_name,
    const sim_time* reference_delay, const sim_time* setup_high, const sim_time* setup_low,
    const sim_time* hold_high, const sim_time* hold_low, uint32_t check_enabled, uint32_t reference_edge,
    const uint32_t* header, uint32_t x_on, uint32_t msg_on, uint32_t severity);
ORV_SERVICE_ENTRY void vital_recovery_removal_check(
    uint8_t* violation, uint8_t* timing_data, const uint8_t* test_signal, const uint32_t* test_name,
    const sim_time* test_delay, const uint8_t* reference_signal, const uint32_t* reference_name,
    const sim_time* reference_delay, const sim_time* recovery, const sim_time* removal, uint32_t active_low,
    uint32_t check_enabled, uint32_t reference_edge, const uint32_t* header, uint32_t x_on, uint32_t msg_on,
    uint32_t severity);
ORV_SERVICE_ENTRY void vital_period_pulse_check(uint8_t* violation, uint8_t* period_data,
                                                const uint8_t* test_signal, const uint32_t* test_name,
                                                const sim_time* test_delay, const sim_time* period,
                                                const sim_time* pulse_high, const sim_time* pulse_low,
                                                uint32_t check_enabled, const uint32_t* header, uint32_t x_on,
                                                uint32_t msg_on, uint32_t severity);
ORV_SERVICE_ENTRY const sim_time* vital_calc_delay(uint32_t new_value, uint32_t old_value, const sim_time* delays,
                                                   uint32_t count);
