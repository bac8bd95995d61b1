// orvtcl: the batch simulator under a plain Tcl shell.
#include <tcl.h>

#include "batch.h"
#include "kernel/commands/tcl_commands.h"

void batch_run() {
    batch_load();
    char shell[] = "tclsh";
    char* argv[] = {shell, nullptr};
    // Tcl_Main ends the program; the VHDL files are closed by the exit
    // handler that batch_shell_ready installs.
    Tcl_Main(1, argv, batch_app_init);
}

int batch_app_init(Tcl_Interp* interp) {
    batch_shell_ready(interp);
    if (Tcl_Init(interp) == TCL_ERROR || init_sim_commands(interp) == TCL_ERROR) return TCL_ERROR;
    return TCL_OK;
}
