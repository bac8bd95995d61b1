// The batch programs' front-end hooks: standard output and input, and the
// kernel's file search.
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch.h"
#include "kernel/files/vhdl_files.h"
#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/commands/tcl_commands.h"
#include "kernel/commands/watch_records.h"
#include "kernel/scheduler/sim_cycle.h"
#include "kernel/runtime.h"

namespace {

// Longest console line piece handed to READLINE.
constexpr size_t kLinePiece = 255;

struct BatchFrontEnd {
    Tcl_Interp* interp = nullptr;  // the shell's interpreter, for refresh handlers
    std::string input;             // rest of a console line longer than a piece
};

BatchFrontEnd front;

// Tcl output still in its channel buffer goes out before kernel output.
void flush_tcl_output() {
    if (front.interp)
        if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) Tcl_Flush(out);
}

// The shell's exit: the files are closed while Tcl's channels still work.
void close_files_at_exit(ClientData) {
    close_vhdl_files();
    front.interp = nullptr;
}

}  // namespace

int batch_shell_ready(Tcl_Interp* interp) {
    front.interp = interp;
    if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT))
        Tcl_SetChannelOption(interp, out, "-buffering", "line");
    // The shells end the program through Tcl_Exit, which runs exit handlers.
    Tcl_CreateExitHandler(close_files_at_exit, nullptr);
    return TCL_OK;
}

void textio_write_line(const char* text) {
    flush_tcl_output();
    fputs(text, stdout);
    fputc('\n', stdout);
}

// Console input is read through Tcl's standard input channel, which the
// shell reads its commands from, so that lines typed for the design and
// commands keep their order.  At the end of the input the text is empty.
char* textio_read_line() {
    if (front.input.empty()) {
        if (Tcl_Channel in = Tcl_GetStdChannel(TCL_STDIN)) {
            Tcl_DString line;
            Tcl_DStringInit(&line);
            if (Tcl_Gets(in, &line) >= 0) {
                Tcl_DString bytes;
                Tcl_UtfToExternalDString(nullptr, Tcl_DStringValue(&line), Tcl_DStringLength(&line),
                                         &bytes);
                front.input.assign(Tcl_DStringValue(&bytes), Tcl_DStringLength(&bytes));
                Tcl_DStringFree(&bytes);
                if (!Tcl_Eof(in)) front.input += '\n';
            }
            Tcl_DStringFree(&line);
        }
    }
    std::string piece = front.input.substr(0, kLinePiece);
    front.input.erase(0, piece.size());
    return sim_strdup(piece.c_str());
}

void error_message(const char* text) {
    flush_tcl_output();
    printf("Error %s.\n", text);
}

void fatal_error(const char* text) {
    flush_tcl_output();
    printf("%s.\n", text);
    exit(1);
}

void api_error(const char* text) {
    flush_tcl_output();
    printf("Error: %s\n", text);
}

void api_run_for(const sim_time* duration) {
    run_for(*duration);
    run_refresh_handlers(front.interp);
}

FILE* search_open(const char* name, const char* mode, paths::opened_files accept) {
    return search_file(name, mode, nullptr, nullptr, accept);
}

std::optional<std::string> search_path(const char* name) { return search_file_path(name); }

void set_watch_trace(interface_t* node, int watch, int on) {
    if (on)
        add_kwatch(node, watch);
    else
        remove_kwatch(kwatch_name(node).c_str(), watch);
}

void mark_browser_signal(interface_t*, int) {}

interface_t* hex_signal_of(interface_t* node) { return hex_signal_node(node); }

void* find_linked_symbol(const char*) { return nullptr; }

// Nothing in the batch programs shows the histories.
int add_trace_entry(watch_history*, const char*, simtype*, int, int, int, const int32_t*) {
    return 1;
}
int add_ax_trace_entry(watch_history*, const char*, int) { return 1; }
int remove_trace_entries(watch_history*) { return 1; }
void free_history(watch_history* history) { *history = watch_history{}; }
int run_event_callback(int (*eval)(void*), void* callback) { return eval(callback); }
