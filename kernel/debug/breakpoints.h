// Breakpoints on source lines and single stepping: a breakpoint patches a
// call of trap_BP over the first 5 bytes of a statement's code; a process
// stopped there resumes through a trampoline that runs the displaced
// instructions.
#pragma once

#include <cstdint>
#include <string>

struct sim_process;

struct breakpoint {
    char* name;         // "file:line"
    uintptr_t address;  // 0 while the code it was set in is unloaded
    uint8_t saved[5];   // the code bytes under the patch
    breakpoint* next;
};

// Where a stopped process goes on: a call of restore_registers, the
// instructions moved out of the way of the patch, a jump back.  Each resume
// has its own, kept until the code is unloaded, since a call moved here
// returns here even after a wait.
struct trampoline {
    uint8_t* code;
    uintptr_t origin;  // the stop address
    // Ends of the moved instructions: offsets here and at the origin.
    uint8_t ends_here[8];
    uint8_t ends_there[8];
    uint32_t moved;
    trampoline* next;
};

struct BreakpointState {
    breakpoint* user = nullptr;       // newest first
    breakpoint* temporary = nullptr;  // the step's, newest first
    bool stopped = false;             // a process is stopped at a breakpoint
    uintptr_t stop_address = 0;
    sim_process* stopped_process = nullptr;
    breakpoint* last_hit = nullptr;
    trampoline* trampolines = nullptr;  // newest first
};

// A breakpoint at "file:line" (the start of the first statement at or after
// the line); its name, or "error:-1", goes to *out.
bool set_breakpoint(const char* position, std::string* out);
// 1 when the user breakpoint of that name was removed.
int clear_breakpoint(const char* name);
bool find_breakpoint(const char* name);
// The breakpoint at `address` (a user one when there is one), else a new
// one at the head of `list`, patched into the code.
breakpoint* add_breakpoint(breakpoint** list, uintptr_t address, const char* file, int line);
// Puts the code under every temporary breakpoint back, newest first.
void remove_temporary_breakpoints();
// Sets the breakpoints of the previous simulation again (reload).
void rearm_breakpoints();
// The code is going away: breakpoint addresses and the stop are forgotten.
void forget_breakpoint_code();

// Builds the trampoline of the stopped process.
void prepare_breakpoint_resume();
// run_for: resumes a process stopped at a breakpoint; false when none is.
bool resume_breakpoint_process();

// The code address that an address in a trampoline stands for (a return
// address of a moved call); any other address as it is.
uintptr_t code_address(uintptr_t address);

// Runs one statement of the next process to run (over calls when `into` is
// false).
void step_statement(int into);
// "file:line" of the next statement to run, or "error:-1".
void current_position(std::string* out);
// The same as far as it is known without simulating: a process stopped at
// a breakpoint, the next runnable process, else the earliest timed one.
void waiting_position(std::string* out);
// 1 and the position of the code being run while the state is running.
int running_position(std::string* out);
// Prints "(file) line n" for the address, or "no debug line found".
void print_debug_line(uintptr_t address);

// The target of every breakpoint patch (process_switch.S).
extern "C" void trap_BP();
