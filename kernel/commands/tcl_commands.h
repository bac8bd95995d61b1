// Tcl commands of the simulators.
#pragma once

struct Tcl_Interp;

// Registers the simulator commands in the interpreter; TCL_OK when done.
int init_sim_commands(Tcl_Interp* interp);
