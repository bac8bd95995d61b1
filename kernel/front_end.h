// Hooks through which the kernel reaches its front end.  The kernel never
// prints, reads the console or touches a window itself: every front end
// (the batch programs, the interactive simulator, the unit tests) links one
// definition of each of these functions.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "kernel/kernel.h"
#include "paths/paths.h"

struct interface_t;
struct simtype;
struct watch_history;

// Shows the text as one line (report notes, WRITELINE to std_output).
void textio_write_line(const char* text);
// The next console input line with its line end, as a new text from
// sim_alloc that the caller frees; an empty text at the end of the input.
char* textio_read_line();
// A non-fatal kernel message.
void error_message(const char* text);
// A fatal kernel error: never returns to the caller.
[[noreturn]] void fatal_error(const char* text);
// An error of the signal-handle API behind a Tcl command.
void api_error(const char* text);
// Runs the simulation for the duration (the Tcl command simfor).
void api_run_for(const sim_time* duration);
// The kernel's file search (see search_file in runtime.h).
FILE* search_open(const char* name, const char* mode,
                  paths::opened_files accept = paths::opened_files::any_but_directories);
std::optional<std::string> search_path(const char* name);
// Watch (1) or trace (0) a signal, on or off.
void set_watch_trace(interface_t* node, int watch, int on);
// Marks a signal named by a setup-file line in the front end's browser.
void mark_browser_signal(interface_t* node, int column);
// The node to watch or trace for a signal (a short bit vector's ".hex" node).
interface_t* hex_signal_of(interface_t* node);
// A new watch or trace record: the front end may show its history.  The
// pair is the node's slice of a vector (first element, count), or null.
int add_trace_entry(watch_history* history, const char* name, simtype* type, int integer,
                    int trace, int scalar, const int32_t* pair);
// The record of an acceleration library's port (std_logic values).
int add_ax_trace_entry(watch_history* history, const char* name, int trace);
// A record goes: the front end forgets every display of its history.
int remove_trace_entries(watch_history* history);
// Releases a removed record's history.
void free_history(watch_history* history);
// A routine linked into the program for a "linked:" foreign call, or null.
void* find_linked_symbol(const char* name);
// Runs `eval` (an event callback's script) on the thread that owns the Tcl
// interpreter and returns its result.
int run_event_callback(int (*eval)(void* callback), void* callback);
