// orvrun: the batch simulator under the Tk shell.
#include <tk.h>

#include <cstdio>

#include "batch.h"
#include "kernel/commands/tcl_commands.h"

void batch_run() {
    batch_load();
    char shell[] = "wish";
    char* argv[] = {shell, nullptr};
    // Tk_Main ends the program; the VHDL files are closed by the exit
    // handler that batch_shell_ready installs.
    Tk_Main(1, argv, batch_app_init);
}

int batch_app_init(Tcl_Interp* interp) {
    batch_shell_ready(interp);
    if (Tcl_Init(interp) == TCL_ERROR) return TCL_ERROR;
    if (Tk_Init(interp) == TCL_ERROR) {
        // The Tk shell would end with status 0 without running a command:
        // report the failure and end with status 1 instead.
        fprintf(stderr, "application-specific initialization failed: %s\n",
                Tcl_GetStringResult(interp));
        Tcl_Exit(1);
    }
    if (init_sim_commands(interp) == TCL_ERROR) return TCL_ERROR;
    return TCL_OK;
}
