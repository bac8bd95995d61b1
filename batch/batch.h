// Start-up of the batch simulators orvrun (Tcl and Tk) and orvtcl (Tcl only).
#pragma once

struct Tcl_Interp;

// Reads the options after the program's name; false when the program ends.
bool batch_options(int argc, char** argv);
// Prepares the run-time library before the executable is loaded.
void batch_startup();
// Loads the executable and initialises the kernel with the setup file; a
// halt during initialisation ends the program.
void batch_load();
// batch_load, then the shell (per program).
void batch_run();
// The application initialisation handed to the shell (per program).
int batch_app_init(Tcl_Interp* interp);

// Front-end state shared by the shells: keeps the interpreter for the
// refresh handlers, makes its output line-buffered and closes the VHDL files
// when the shell exits.  Returns TCL_OK.
int batch_shell_ready(Tcl_Interp* interp);
