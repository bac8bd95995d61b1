// Weak stand-ins for the services of later parts of the kernel: the service
// vector stays complete, and compiled code that calls one ends with an
// internal error naming it. A definition elsewhere replaces the stand-in.
#include <string>

#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/reports.h"
#include "kernel/scheduler/sim_cycle.h"

#define SERVICE_STAND_IN(name)                                      \
    extern "C" __attribute__((weak)) ORV_SERVICE void name()        \
    {                                                               \
        fatal_error("S0001 : Internal error: " #name);              \
    }

SERVICE_STAND_IN(new_array_value)
SERVICE_STAND_IN(init_array)
SERVICE_STAND_IN(active_values)
SERVICE_STAND_IN(array_shift)
SERVICE_STAND_IN(declare_vhdl_file)
SERVICE_STAND_IN(destroy_vhdl_file)
SERVICE_STAND_IN(vhdl_read)
SERVICE_STAND_IN(vhdl_read_length)
SERVICE_STAND_IN(vhdl_write)
SERVICE_STAND_IN(vhdl_endfile)
SERVICE_STAND_IN(textio_readline)
SERVICE_STAND_IN(textio_writeline)
SERVICE_STAND_IN(textio_read)
SERVICE_STAND_IN(textio_write)
SERVICE_STAND_IN(textio_endline)
SERVICE_STAND_IN(concat_arrays)
SERVICE_STAND_IN(nested_to_array)
SERVICE_STAND_IN(value_of_real)
SERVICE_STAND_IN(vhdl_file_close)
SERVICE_STAND_IN(vhdl_file_open)
SERVICE_STAND_IN(vhdl_file_open_status)
SERVICE_STAND_IN(range_array)
SERVICE_STAND_IN(image_of)
SERVICE_STAND_IN(value_of_int)
SERVICE_STAND_IN(vital_recovery_removal_check)
SERVICE_STAND_IN(vital_setup_hold_check)
SERVICE_STAND_IN(vital_period_pulse_check)
SERVICE_STAND_IN(vital_calc_delay)

// The VITAL messages until the timing-check run time provides them.
__attribute__((weak)) void vital_report(int severity, const char* text)
{
    static const char* const kSeverity[4] = {"note", "warning", "error", "failure"};
    if (severity < 0 || severity > 3)
        fatal_error("S0001 : Internal error: vital_report");
    std::string line = std::string("Report ") + kSeverity[severity] + ": " + text;
    if (severity < 3) {
        textio_write_line(line.c_str());
        return;
    }
    kernel().cycle.halt_request = true;
    error_message(line.c_str());
    kernel().state = STATE_HALTED;
}
