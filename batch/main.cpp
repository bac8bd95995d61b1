// Program entry of orvrun and orvtcl.
#include <tcl.h>

#include <cstdio>

#include "batch.h"
#include "kernel/runtime.h"

int main(int argc, char** argv) {
    // Kernel messages (C stdio) and Tcl output must keep their order.
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // Console input goes through Tcl's standard channel from the start.
    Tcl_FindExecutable(argv[0]);
    find_program_dir(argv[0]);
    if (!batch_options(argc - 1, argv + 1)) return 1;
    batch_startup();
    batch_run();
    return 0;
}
