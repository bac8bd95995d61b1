// Processes of the compiled design: process records, waits, the wait queue,
// the sensitivity table, the run lists and the schedule set, and the
// stack-copying process switch (with process_switch.S).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/scheduler/record_pools.h"
#include "kernel/scheduler/switch_layout.h"
#include "kernel/sim_time.h"
#include "kernel/vx_abi.h"

struct sensitivity_entry;

// A process of the design; compiled code reads and writes it through the
// current-process word (import 1), so the layout is fixed (vx::ProcessField).
struct sim_process {
    uint32_t flags;          // vx::ProcessFlag
    uint32_t continuation;   // code address
    sim_time wake_time;      // absolute while timed; relative for wait_header
    uint32_t* sensitivity;   // signal places ended by 0
    uint32_t exit_address;   // where suspend_process goes after unwinding
    uint32_t* resume_cell;   // receives the continuation on suspension
    uint32_t saved_size;     // bytes of the saved stack, 0 for none
    uint32_t* saved_buffer;  // &inline_word for 4 bytes, else an allocation
    uint32_t inline_word;
    void* instance;              // the process's instance data
    sensitivity_entry* entries;  // its sensitivity entries
    sim_process* queue_prev;     // wait queue
    sim_process* queue_next;     // wait queue; links the free list
};

static_assert(sizeof(sim_process) == vx::PROC_SIZE);
static_assert(offsetof(sim_process, flags) == vx::PROC_FLAGS);
static_assert(offsetof(sim_process, continuation) == vx::PROC_CONTINUATION);
static_assert(offsetof(sim_process, wake_time) == vx::PROC_WAKE_TIME);
static_assert(offsetof(sim_process, sensitivity) == vx::PROC_SENSITIVITY);
static_assert(offsetof(sim_process, exit_address) == vx::PROC_EXIT_ADDRESS);
static_assert(offsetof(sim_process, resume_cell) == vx::PROC_RESUME_CELL);
static_assert(offsetof(sim_process, saved_size) == vx::PROC_SAVED_SIZE);
static_assert(offsetof(sim_process, saved_buffer) == vx::PROC_SAVED_BUFFER);
static_assert(offsetof(sim_process, inline_word) == vx::PROC_INLINE_WORD);
static_assert(offsetof(sim_process, instance) == vx::PROC_INSTANCE);
static_assert(offsetof(sim_process, entries) == vx::PROC_ENTRIES);
static_assert(offsetof(sim_process, queue_prev) == vx::PROC_QUEUE_PREV);
static_assert(offsetof(sim_process, queue_next) == vx::PROC_QUEUE_NEXT);

// Code to resume: a continuation, and the process it belongs to (null for
// continuation-list entries).
struct run_entry {
    uint32_t one_shot;
    uint32_t continuation;
    uint32_t timed_out;  // 1 when woken by its timeout
    sim_process* process;
    run_entry* next;
};

struct sensitivity_entry {
    uint32_t place;  // the signal's value place
    sim_process* process;
    sensitivity_entry* process_next;  // next entry of the same process
    sensitivity_entry* bucket_prev;
    sensitivity_entry* bucket_next;  // links the free list
};

// The schedule set: the continuations scheduled in the current delta.
struct schedule_entry {
    uint32_t continuation;
    uint32_t timed_out;
    schedule_entry* next;
};

struct ScheduleBlock {
    static constexpr uint32_t kEntries = 5000;
    ScheduleBlock* older;
    uint32_t used;
    schedule_entry entries[kEntries];
};

// State of the process switch; process_switch.S reads it at the offsets of
// switch_layout.h.
struct SwitchState {
    uint32_t frame_base;
    uint32_t service_frame;
    uint32_t continuation;
    uint32_t* kernel_stack;
    uint32_t registers[6];
};

static_assert(sizeof(SwitchState) == SW_SIZE);
static_assert(offsetof(SwitchState, frame_base) == SW_FRAME_BASE);
static_assert(offsetof(SwitchState, service_frame) == SW_SERVICE_FRAME);
static_assert(offsetof(SwitchState, continuation) == SW_CONTINUATION);
static_assert(offsetof(SwitchState, kernel_stack) == SW_KERNEL_STACK);
static_assert(offsetof(SwitchState, registers) == SW_REGISTERS);

struct ProcessState {
    static constexpr unsigned kSensitivityBits = 16;
    static constexpr uint32_t kSensitivityBuckets = 1u << kSensitivityBits;  // keyed by the place
    static constexpr uint32_t kScheduleBuckets = 8192;      // keyed by (continuation / 4)

    RecordPool<sensitivity_entry, 100, &sensitivity_entry::bucket_next> entry_pool;
    RecordPool<run_entry, 100, &run_entry::next> run_pool;
    RecordPool<sim_process, 100, &sim_process::queue_next> process_pool;

    sensitivity_entry* sensitivity[kSensitivityBuckets] = {};
    sim_process* wait_queue = nullptr;  // timed processes in wake-time order
    sim_process* wait_tail = nullptr;

    // Run lists.
    run_entry* current = nullptr;    // being run
    run_entry* schedule = nullptr;   // continuations for the next delta
    run_entry* wake = nullptr;       // processes woken by a signal or a timeout
    run_entry* postponed = nullptr;  // woken postponed processes

    // The schedule set.
    schedule_entry* schedule_buckets[kScheduleBuckets] = {};
    uint16_t used_buckets[kScheduleBuckets] = {};
    uint32_t used_count = 0;
    ScheduleBlock* schedule_block = nullptr;  // current block, older ones chained

    SwitchState sw = {};
    std::vector<sim_process*> retired;  // callback processes freed while running
};

// The current process (import 1), null while a continuation-list entry or
// the kernel itself runs.
sim_process*& current_process();

// Resuming code.
void resume_process(uint32_t continuation);
void save_process_stack(uint32_t extra);

// Run entries and the schedule set.
run_entry* take_run_entry();
void give_run_entry(run_entry* e);
void schedule_process(run_entry* e);
void clear_schedule_set();
// Gives the set a fresh first block and empties it.
void reset_schedule_set();
void free_schedule_blocks();
void push_unique_run_entry(run_entry* e);
// Schedules every continuation of a 0-ended list but the skip value; most
// lists that signals carry are empty, which costs no call.
void schedule_list_entries(const uint32_t* list);
inline void schedule_list(const uint32_t* list) {
    if (list && *list) schedule_list_entries(list);
}

// The sensitivity table's bucket of a signal place.
inline uint32_t sensitivity_bucket(uint32_t place) {
    return address_bucket(reinterpret_cast<const void*>(static_cast<uintptr_t>(place)),
                          ProcessState::kSensitivityBits);
}

// Waits and wake-ups.
sim_process* take_process();
void wait_queue_insert(sim_process* p);
void register_sensitivity(sim_process* p);
void unregister_sensitivity(sim_process* p);
void wake_sensitive_processes(const uint8_t* place);
void wake_timed_processes();
void unlink_waiting_process(sim_process* p);
void free_process(sim_process* p);
void next_wake_time(sim_time* out);
void mark_postponed();

// Callback processes (the signal-handle API's event callbacks).
using callback_handler_fn = int (*)(void* data);
sim_process* new_callback_process(callback_handler_fn handler, void* data, const sim_time* timeout,
                                  const uint8_t* place);
// Off every wait and run list; the record itself is freed at once, or when
// it returns if it is the process running now.
void free_callback_process(sim_process* p);
void release_retired_processes();
void clear_call_arguments();

// Gives back every run entry and waiting process (a new simulation).
void reset_processes();
