// Kernel entries whose feature the kernel does not have.  Compiled code
// that calls one of the services ends the simulation with the fatal message
// "<feature> is not supported (<entry>)".  The other entries serve state
// that cannot exist without their feature and have nothing to do.
//
// Whoever implements one of these entries removes it from this file; its
// declaration stays where it is.
#include "kernel/breakpoints.h"
#include "kernel/front_end.h"
#include "kernel/loader/kernel_entries.h"
#include "kernel/runtime.h"
#include "kernel/services.h"
#include "kernel/vhdl_files.h"

namespace {

// `missing` says what is not supported.
[[noreturn]] void unsupported(const char* missing, const char* entry)
{
    fatal_errorf("%s (%s)", missing, entry);
}

constexpr char kArrays[] = "Array values are not supported";
constexpr char kAttributes[] = "'IMAGE and 'VALUE are not supported";
constexpr char kFiles[] = "VHDL files are not supported";
constexpr char kTextio[] = "TEXTIO is not supported";
constexpr char kVitalChecks[] = "VITAL timing checks are not supported";
constexpr char kAcceleration[] = "VITAL acceleration is not supported";

}  // namespace

// ---- services of the image header

ORV_SERVICE_ENTRY uint32_t* new_array_value(uint32_t*, uint32_t) { unsupported(kArrays, "new_array_value"); }
ORV_SERVICE_ENTRY void init_array(uint32_t*, uint32_t) { unsupported(kArrays, "init_array"); }
ORV_SERVICE_ENTRY void* active_values(uint32_t*) { unsupported(kArrays, "active_values"); }
ORV_SERVICE_ENTRY void array_shift(uint32_t, uint8_t*, const uint8_t*, uint32_t, int32_t)
{
    unsupported(kArrays, "array_shift");
}
ORV_SERVICE_ENTRY void* concat_arrays(uint32_t*) { unsupported(kArrays, "concat_arrays"); }
ORV_SERVICE_ENTRY uint32_t* nested_to_array(uint32_t*) { unsupported(kArrays, "nested_to_array"); }
ORV_SERVICE_ENTRY void* range_array(const int32_t*) { unsupported(kArrays, "range_array"); }

ORV_SERVICE_ENTRY uint32_t* image_of(const uint32_t*, const void*) { unsupported(kAttributes, "image_of"); }
ORV_SERVICE_ENTRY uint32_t value_of_int(const uint32_t*, const uint32_t*) { unsupported(kAttributes, "value_of_int"); }
ORV_SERVICE_ENTRY float value_of_real(const uint32_t*, const uint32_t*) { unsupported(kAttributes, "value_of_real"); }

ORV_SERVICE_ENTRY int32_t declare_vhdl_file(const uint32_t*, uint32_t, const uint32_t*)
{
    unsupported(kFiles, "declare_vhdl_file");
}
ORV_SERVICE_ENTRY int32_t destroy_vhdl_file(int32_t) { unsupported(kFiles, "destroy_vhdl_file"); }
ORV_SERVICE_ENTRY void vhdl_read(int32_t, uint8_t*) { unsupported(kFiles, "vhdl_read"); }
ORV_SERVICE_ENTRY void vhdl_read_length(int32_t, uint8_t*, uint32_t*) { unsupported(kFiles, "vhdl_read_length"); }
ORV_SERVICE_ENTRY void vhdl_write(int32_t, const uint8_t*) { unsupported(kFiles, "vhdl_write"); }
ORV_SERVICE_ENTRY int32_t vhdl_endfile(int32_t) { unsupported(kFiles, "vhdl_endfile"); }
ORV_SERVICE_ENTRY void vhdl_file_close(int32_t) { unsupported(kFiles, "vhdl_file_close"); }
ORV_SERVICE_ENTRY void vhdl_file_open(int32_t, const uint32_t*, uint32_t) { unsupported(kFiles, "vhdl_file_open"); }
ORV_SERVICE_ENTRY void vhdl_file_open_status(uint8_t*, int32_t, const uint32_t*, uint32_t)
{
    unsupported(kFiles, "vhdl_file_open_status");
}

ORV_SERVICE_ENTRY void textio_readline(int32_t, void**) { unsupported(kTextio, "textio_readline"); }
ORV_SERVICE_ENTRY void textio_writeline(int32_t, void**) { unsupported(kTextio, "textio_writeline"); }
ORV_SERVICE_ENTRY void textio_read(uint32_t, void**, uint8_t*, uint8_t*) { unsupported(kTextio, "textio_read"); }
ORV_SERVICE_ENTRY void textio_write(uint32_t, void**, const void*, uint32_t, int32_t, const void*)
{
    unsupported(kTextio, "textio_write");
}
ORV_SERVICE_ENTRY int32_t textio_endline(const void*) { unsupported(kTextio, "textio_endline"); }

ORV_SERVICE_ENTRY void vital_setup_hold_check(uint8_t*, uint8_t*, const uint8_t*, const uint32_t*, const sim_time*,
                                              const uint8_t*, const uint32_t*, const sim_time*, const sim_time*,
                                              const sim_time*, const sim_time*, const sim_time*, uint32_t, uint32_t,
                                              const uint32_t*, uint32_t, uint32_t, uint32_t)
{
    unsupported(kVitalChecks, "vital_setup_hold_check");
}
ORV_SERVICE_ENTRY void vital_recovery_removal_check(uint8_t*, uint8_t*, const uint8_t*, const uint32_t*,
                                                    const sim_time*, const uint8_t*, const uint32_t*,
                                                    const sim_time*, const sim_time*, const sim_time*, uint32_t,
                                                    uint32_t, uint32_t, const uint32_t*, uint32_t, uint32_t,
                                                    uint32_t)
{
    unsupported(kVitalChecks, "vital_recovery_removal_check");
}
ORV_SERVICE_ENTRY void vital_period_pulse_check(uint8_t*, uint8_t*, const uint8_t*, const uint32_t*,
                                                const sim_time*, const sim_time*, const sim_time*, const sim_time*,
                                                uint32_t, const uint32_t*, uint32_t, uint32_t, uint32_t)
{
    unsupported(kVitalChecks, "vital_period_pulse_check");
}
ORV_SERVICE_ENTRY const sim_time* vital_calc_delay(uint32_t, uint32_t, const sim_time*, uint32_t)
{
    unsupported(kVitalChecks, "vital_calc_delay");
}

// ---- entries bound by import fix-ups

ORV_IMPORT_ENTRY void* resolve_foreign_call(uint32_t, const char*)
{
    unsupported("Foreign subprogram calls are not supported", "resolve_foreign_call");
}

ORV_IMPORT_ENTRY void activate_gate(void*) { unsupported(kAcceleration, "activate_gate"); }
ORV_IMPORT_ENTRY void propagate_port(void*, uint32_t) { unsupported(kAcceleration, "propagate_port"); }
ORV_IMPORT_ENTRY void init_ax_sim(const uint32_t*, uint32_t, double, uint32_t, const char*, void*)
{
    unsupported(kAcceleration, "init_ax_sim");
}
ORV_IMPORT_ENTRY void schedule_pin_change(void*, void*, uint32_t) { unsupported(kAcceleration, "schedule_pin_change"); }
ORV_IMPORT_ENTRY void* ax_symbol(const char*) { unsupported(kAcceleration, "ax_symbol"); }
ORV_IMPORT_ENTRY void ax_settle() { unsupported(kAcceleration, "ax_settle"); }
ORV_IMPORT_ENTRY uint32_t ax_run(const uint32_t*) { unsupported(kAcceleration, "ax_run"); }

ORV_IMPORT_ENTRY uint32_t array_compare(uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t, uint32_t)
{
    unsupported("Array comparison is not supported", "array_compare");
}
ORV_IMPORT_ENTRY void time_times_real(sim_time*, const sim_time*, float)
{
    unsupported("Multiplying a time by a real is not supported", "time_times_real");
}
ORV_IMPORT_ENTRY void time_div_real(sim_time*, const sim_time*, float)
{
    unsupported("Dividing a time by a real is not supported", "time_div_real");
}
ORV_IMPORT_ENTRY sim_time time_div_time(const sim_time*, const sim_time*)
{
    unsupported("Dividing a time by a time is not supported", "time_div_time");
}
ORV_IMPORT_ENTRY int32_t int_power(int32_t, int32_t)
{
    unsupported("Integer exponentiation is not supported", "int_power");
}
ORV_IMPORT_ENTRY float real_power(float, int32_t)
{
    unsupported("Real exponentiation is not supported", "real_power");
}

// ---- entries of the start-up, the simulation cycle and the front end

// No file table: the file services stop.
void init_vhdl_files() {}
void close_vhdl_files() {}
// No breakpoint can be set.
void rearm_breakpoints() {}
