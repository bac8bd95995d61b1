// The simulators' Tcl commands.
#include <tcl.h>

#include "kernel/front_end.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/commands/tcl_commands.h"
#include "kernel/runtime.h"
#include "kernel/commands/signal_api.h"

namespace {

int usage(Tcl_Interp* interp, const char* text)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
    return TCL_ERROR;
}

int text_result(Tcl_Interp* interp, const char* text)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
    return TCL_OK;
}

// simfor duration: runs the simulation; the result is the new time.
int simfor_command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2)
        return usage(interp, "Wrong # args. simfor duration ");
    if (!design_loaded() || kernel().state != STATE_READY) {
        api_error(state_text());
        return text_result(interp, "");
    }
    sim_time duration = 0;
    parse_time(Tcl_GetString(objv[1]), &duration);
    api_run_for(&duration);
    return text_result(interp, exact_time_text(sim_now()));
}

// get_time: the current simulation time.
int get_time_command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const[])
{
    if (objc != 1)
        return usage(interp, "Wrong # args. get_time ");
    if (!design_loaded()) {
        api_error(state_text());
        return text_result(interp, "");
    }
    return text_result(interp, exact_time_text(sim_now()));
}

// value name: the value text of the named signal.
int value_command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2)
        return usage(interp, "Wrong # args. value name ");
    return text_result(interp, value_by_name(Tcl_GetString(objv[1])));
}

}  // namespace

int init_sim_commands(Tcl_Interp* interp)
{
    if (!interp)
        return 1;
    Tcl_CreateObjCommand(interp, "simfor", simfor_command, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "get_time", get_time_command, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "value", value_command, nullptr, nullptr);
    return 0;
}
