// The signal-handle interface behind the Tcl commands: the simulator's state,
// time texts, the hierarchy by name and the current design block, signal
// values, watches and traces, event callbacks, refresh handlers, vector
// texts and typed handle strings.
//
// Operations that return a text return a buffer of the interface that stays
// valid until the next such call; callers copy it at once.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/loader/hierarchy.h"

#include "kernel/sim_time.h"

struct Tcl_Interp;
struct Tcl_Obj;
struct sim_process;

// An event callback: a script evaluated after the events of one signal.
struct callback_t {
    callback_t(Tcl_Interp* interp, const char* script);
    ~callback_t();
    callback_t(const callback_t&) = delete;
    callback_t& operator=(const callback_t&) = delete;

    Tcl_Interp* interp;
    Tcl_Obj* script;  // kept as an object: compiled once, run at every event
    sim_process* process = nullptr;
    bool running = false;    // its script is being evaluated
    bool destroyed = false;  // destroyed while running: freed when it returns
};

// One accepted handle type of an entry of the handle type table.
struct HandleTypeEntry {
    std::string expected;
    std::vector<std::string> accepted;
};

struct ApiState {
    std::string text;       // the shared result text
    std::string time_text;  // the time text's own buffer

    // The design root: a nameless node whose children are the top-level
    // nodes, made again whenever another hierarchy is loaded.
    interface_t root = {};
    const interface_t* root_for = nullptr;
    uint32_t root_generation = 0;
    bool root_made = false;
    interface_t* current = nullptr;    // current design block
    std::vector<interface_t*> blocks;  // blocks entered, innermost last

    std::vector<std::string> refresh_handlers;  // newest last

    // Live objects that handles may name.
    std::unordered_set<const interface_t*> nodes;  // nodes of the hierarchy below
    const interface_t* nodes_for = nullptr;
    uint32_t nodes_generation = 0;
    bool nodes_made = false;
    std::unordered_set<const callback_t*> callbacks;

    std::vector<HandleTypeEntry>
        handle_types;  // sorted by expected name when `handle_types_sorted`
    bool handle_types_sorted = false;
};

// ---- state and time

const char* state_text();
// The power of ten of the largest unit (fs ps ns us ms sec) that divides the
// count of femtoseconds exactly; its name goes to `unit`.
int exact_time_unit(sim_time value, std::string& unit);
// "1500 ps", "0 fs", "2 us": the time in that unit.
const char* exact_time_text(sim_time time);
// The current time as text; the state text as an error when nothing is
// loaded (empty result).
const char* current_time_text();
// simfor: the state must be ready; a duration text without a number runs
// for no time, a negative one is an error that runs nothing.  The result is
// the new time, or empty after an error.
const char* run_for_text(const char* duration);

// ---- nodes by name

// A '/'-path relative to the current block (from the root with a leading
// '/'); `count` receives the characters matched.
interface_t* find_block_node(const char* path, int* count);
// find_block_node, then the '.'-path from the top.
interface_t* find_signal(const char* name);
// find_signal; "Signal not found" when there is none.
interface_t* api_lookup_signal(const char* name);

// ---- values

const char* signal_value_text(interface_t* node);
const char* signal_element_text(interface_t* node, int index);
void schedule_signal_text(interface_t* node, const char* text);
// By name: "<name> not found" as the result (value, subvalue) or as an
// error (schedule).
const char* value_by_name(const char* name);
const char* subvalue_by_name(const char* name, int index);
void schedule_by_name(const char* name, const char* text);

// ---- watches and traces (watch 1, trace 0; on 1 adds, 0 removes)

void watch_trace_by_name(const char* name, int watch, int on);
void watch_trace_node(interface_t* node, int watch, int on);

// ---- event callbacks

callback_t* create_event_callback(Tcl_Interp* interp, interface_t* node, const char* script);
void destroy_event_callback(callback_t* cb);

// ---- design blocks

std::string list_children();
std::string list_blocks();
const char* block_path();
const char* change_block(const char* path);

// ---- refresh handlers and stopping

void add_refresh_handler(const char* script);
void run_refresh_handlers(Tcl_Interp* interp);
// The interpreter goes: its refresh handlers and event callbacks go too,
// or a new interpreter sourcing the same script would run them twice.
void forget_interpreter_handlers(Tcl_Interp* interp);
void api_stop();

// ---- names

// The node's name; empty for a null node.
const char* signal_name_of(interface_t* node);
const char* set_signal_name(interface_t* node, const char* name);

// ---- vector texts: elements in single quotes, most significant first

const char* vec_to_str(const char* text);
const char* str_to_vec(const char* text);
const char* uint_to_vec(const char* number, int length);
const char* int_to_vec(const char* number, int length);
const char* vec_to_uint(const char* text);
const char* vec_to_int(const char* text);

// ---- handles: "_" hex address type, or "NULL"

inline constexpr char kInterfaceHandle[] = "_interface_t_p";
inline constexpr char kCallbackHandle[] = "_callback_t_p";

std::string make_handle_string(const void* pointer, const char* type);
// Reads a handle of the expected type (or of a type registered as
// equivalent) that names a live object of that kind.  Returns true with the
// pointer; false with the rejected text: the whole text when it is no
// handle or names no live object, else its type part.
bool get_handle_pointer(const char* text, const char* expected, void** pointer,
                        std::string* rejected);
void register_handle_type(const char* expected, const char* accepted);
