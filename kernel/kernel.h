// The simulation kernel's shared definitions and its context object.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/loader/debug_lines.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/ident_table.h"
#include "kernel/loader/imported_words.h"
#include "kernel/loader/loader.h"
#include "kernel/sim_time.h"
#include "kernel/values/simtype.h"

static_assert(sizeof(void*) == 4, "the kernel runs i386 code images in its own address space");

// Every entry that compiled code calls (header services, code imports) uses
// cdecl and realigns the stack: compiled code keeps only 4-byte alignment.
#define ORV_SERVICE __attribute__((force_align_arg_pointer))

// The few functions that every event or process resumption runs take in
// everything they call: under an emulator each call and each return looks
// up the translated code of its target, which costs more than most of the
// calls' bodies.  Each starts a page of its own, since a jump to another
// page costs such a lookup too, and is called once per pass or per delta,
// not taken into its caller.
#define ORV_HOT_PATH __attribute__((flatten, aligned(4096), noinline))
// What those functions call on rare occasions stays out of line, so that
// their common path fits in that page.
#define ORV_OFF_HOT_PATH __attribute__((noinline, cold))

// Simulator states.
enum SimState : uint32_t {
    STATE_RUNNING = 0,
    STATE_READY = 1,
    STATE_HALTED = 2,
    STATE_DEFUNCT = 6,
    STATE_COMPLETE = 7,
};

// State of the kernel's parts that need the definitions above.
#include "kernel/scheduler/event_queue.h"
#include "kernel/kernel_init.h"
#include "kernel/scheduler/processes.h"
#include "kernel/commands/setup_files.h"
#include "kernel/commands/signal_api.h"
#include "kernel/files/file_table.h"
#include "kernel/foreign/foreign_calls.h"
#include "kernel/commands/watch_records.h"
#include "kernel/debug/breakpoints.h"
#include "kernel/debug/profiler.h"
#include "kernel/vital/acceleration.h"
#include "kernel/scheduler/signals.h"
#include "kernel/scheduler/sim_cycle.h"

// Program-wide settings from the command line (batch) or the front end.
struct SimSettings {
    bool verbose_time = false;       // -V: print the time at each advance
    int debug_number = -1;           // -d: accepted, no effect
    std::string option_file;         // -f: accepted, no effect
    bool timing_checks_off = false;  // -i (orvwin: -I)
    bool option_p = false;           // -p: profile the run, report at exit
    bool option_t = false;           // -t: accepted, no effect
    bool quiet = false;              // -q: no banner
    int severity_threshold = 0;      // -v: reports below it are not printed
    std::string executable;          // the simulation executable
    std::string setup_file;          // empty when none
};

// One block of the per-delta arena.
struct ArenaBlock {
    char* data;
    uint32_t used;
    ArenaBlock* next;
};

// State of the run-time utilities.
struct RuntimeState {
    uint32_t allocated_bytes = 0;  // running sum of sim_alloc sizes
    ArenaBlock* arena_first = nullptr;
    ArenaBlock* arena_current = nullptr;
    uint32_t arena_bytes = 0;  // data bytes of all arena blocks made
    bool have_program_dir = false;
    std::string program_dir;  // installation directory
};

// The kernel's state.  Each part of the kernel keeps its state in a member
// of its own; compiled code reaches kernel words through import fix-ups,
// which bind the addresses of members of this object.
struct Kernel {
    SimSettings settings;
    RuntimeState runtime;
    uint32_t state = STATE_READY;  // simulator state (SimState)
    LoaderState loader;            // the loaded executable
    IdentTable idents;             // its identifier table
    HierarchyState hierarchy;      // its design hierarchy
    SimtypeState types;            // its type descriptors
    DebugLineState debug_lines;    // its debug line tables
    ImportedWords imported;        // kernel words bound by data imports
    EventQueueState queue;         // the event queue and its record pools
    SignalState signals;           // deferred assignments, changed signals
    ProcessState processes;        // processes, waits, run lists, the switch
    CycleState cycle;              // the simulation cycle and its requests
    InitState init;                // kernel initialisation
    ApiState api;                  // the command layer
    VhdlFileState files;           // the VHDL file table
    WatchState watches;            // watch and trace records
    SetupState setup;              // settings of the setup file
    ForeignState foreign;          // libraries of foreign calls
    BreakpointState breakpoints;   // breakpoints and the stop at one
    ProfilerState profiler;        // the sampling profiler
    AxLibraryState acceleration;   // the VITAL acceleration library
};

// The one kernel of the program; reached inline, since every service and
// every step of the simulation cycle goes through it.
extern Kernel kernel_instance;
inline Kernel& kernel() { return kernel_instance; }
