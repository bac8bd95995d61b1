// The signal-handle interface behind the Tcl commands: the simulator's state
// text, the current time as text, and signal values by name.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/sim_time.h"

struct interface_t;

struct ApiState {
    std::string text;       // the shared result text
    std::string time_text;  // the time text's own buffer
};

const char* state_text();
// The power of ten of the largest unit (fs ps ns us ms sec) that divides the
// count of femtoseconds exactly; its name goes to `unit`.
int exact_time_unit(sim_time value, std::string& unit);
// "1500 ps", "0 fs", "2 us": the time in that unit.
const char* exact_time_text(sim_time time);

// The signal node of a name, or null.
interface_t* find_signal(const char* name);
// The value text of a signal (',' shown as ' '); "" after an error.
const char* signal_value_text(interface_t* node);
// The value text of a named signal, or "<name> not found".
const char* value_by_name(const char* name);
