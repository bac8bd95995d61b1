// Kernel initialisation: the service vector, the kernel records, the
// initialisation phase and the clean-up of a previous simulation.
#include "kernel/kernel_init.h"

#include <cstring>

#include "kernel/scheduler/event_queue.h"
#include "kernel/files/textio.h"
#include "kernel/files/vhdl_files.h"
#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/loader/kernel_records.h"
#include "kernel/loader/loader.h"
#include "kernel/debug/breakpoints.h"
#include "kernel/commands/setup_files.h"
#include "kernel/commands/watch_records.h"
#include "kernel/scheduler/processes.h"
#include "kernel/recovery.h"
#include "kernel/runtime.h"
#include "kernel/services.h"
#include "kernel/values/arithmetic.h"
#include "kernel/values/array_values.h"
#include "kernel/values/attributes.h"
#include "kernel/vital/acceleration.h"
#include "kernel/scheduler/signals.h"
#include "kernel/scheduler/sim_cycle.h"

namespace {

// Turns a service's entry address into the 32-bit word that the image header stores. The cast
// through const void* lets one template take functions of every signature.
template <class F>
uint32_t entry_word(F* f) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(reinterpret_cast<const void*>(f)));
}

// Pairs a byte offset in the image header with the word to store there; an entry of 0 clears the
// slot.
struct ServiceSlot {
    uint32_t offset;
    uint32_t entry;
};

// Header slots redirected during start-up. Index i here belongs to kept_services[i] in InitState,
// so the two arrays must keep the same length and order.
constexpr uint32_t kInitialSlots[3] = {vx::SVC_SIGNAL_ASSIGNMENT, vx::SVC_NOTHING,
                                       vx::SVC_SCHEDULE_TRANSACTION};

// Shared fatal exit for an image too small for its header and for a start list whose offsets fall
// outside the image.
[[noreturn]] void bad_executable() { fatal_error("S0001 : Internal error: init_kernel"); }

// Starts one process of the start lists and runs it to its first wait.
void start_process(uint32_t entry, const uint32_t* instance) {
    Kernel& k = kernel();
    LoaderState& ld = k.loader;
    // A process entry lies in the code, which follows the header and data.
    if (entry < ld.data_size || entry >= ld.image_size || (instance && *instance >= ld.image_size))
        bad_executable();
    // The record must have its instance and be the current process before resume_process enters
    // compiled code, because that code runs on behalf of whatever process is current.
    sim_process* p = take_process();
    if (instance) {
        // *instance is an offset into the image, so an offset of 0x200 becomes image_base + 0x200.
        // The same address goes into the imported word through which compiled code can reach it.
        p->instance = ld.image_base + *instance;
        k.imported.instance_data = p->instance;
    } else {
        // A process started without instance data gets the address of a kernel word, so its
        // instance pointer is never null.
        p->instance = &k.init.dummy_instance;
    }
    current_process() = p;
    // Counted as it starts: a watchdog sees a process that never reaches
    // its first wait as a count that stops moving.
    ++k.init.startup_count;
    // Comes back when the process has reached its first wait. What it assigned on the way is
    // committed below, before the next process of the lists starts.
    resume_process(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ld.image_base + entry)));
    clear_changed_signals();
    commit_initial_assignments();
}

}  // namespace

// Compiled code reaches the kernel through these header words, so they must be in place before the
// first process starts. run_initialisation later swaps three of them for a while and relies on
// finding the normal entries here.
void write_service_vector(uint8_t* header) {
    const ServiceSlot slots[] = {
        {vx::SVC_RUN_TIME_HALT, entry_word(&run_time_halt)},
        {vx::SVC_WAIT_HEADER, entry_word(&wait_header)},
        {vx::SVC_SIGNAL_ASSIGNMENT, entry_word(&signal_assignment)},
        {vx::SVC_ARENA_ALLOC, entry_word(&arena_alloc)},
        {vx::SVC_WAIT_RESUME, entry_word(&wait_resume)},
        {vx::SVC_ASSERT_VIOLATION, entry_word(&assert_violation)},
        {vx::HDR_CLEARED_38, 0},
        {vx::HDR_CLEARED_3C, 0},
        {vx::SVC_NEW_ARRAY_VALUE, entry_word(&new_array_value)},
        {vx::HDR_CLEARED_58, 0},
        {vx::SVC_INIT_ARRAY, entry_word(&init_array)},
        {vx::SVC_ACTIVE_VALUES, entry_word(&active_values)},
        {vx::SVC_ARRAY_SHIFT, entry_word(&array_shift)},
        {vx::SVC_DECLARE_VHDL_FILE, entry_word(&declare_vhdl_file)},
        {vx::SVC_DESTROY_VHDL_FILE, entry_word(&destroy_vhdl_file)},
        {vx::SVC_VHDL_READ, entry_word(&vhdl_read)},
        {vx::SVC_VHDL_READ_LENGTH, entry_word(&vhdl_read_length)},
        {vx::SVC_VHDL_WRITE, entry_word(&vhdl_write)},
        {vx::SVC_VHDL_ENDFILE, entry_word(&vhdl_endfile)},
        {vx::SVC_TEXTIO_READLINE, entry_word(&textio_readline)},
        {vx::SVC_TEXTIO_WRITELINE, entry_word(&textio_writeline)},
        {vx::SVC_TEXTIO_READ, entry_word(&textio_read)},
        {vx::SVC_TEXTIO_WRITE, entry_word(&textio_write)},
        {vx::SVC_TEXTIO_ENDLINE, entry_word(&textio_endline)},
        {vx::SVC_CONCAT_ARRAYS, entry_word(&concat_arrays)},
        {vx::SVC_NESTED_TO_ARRAY, entry_word(&nested_to_array)},
        {vx::SVC_SIM_ALLOC, entry_word(&sim_alloc)},
        {vx::SVC_WAIT_ON, entry_word(&wait_on)},
        {vx::SVC_FREE_AND_CLEAR, entry_word(&free_and_clear)},
        {vx::SVC_VALUE_OF_REAL, entry_word(&value_of_real)},
        {vx::SVC_VHDL_FILE_CLOSE, entry_word(&vhdl_file_close)},
        {vx::SVC_VHDL_FILE_OPEN, entry_word(&vhdl_file_open)},
        {vx::SVC_VHDL_FILE_OPEN_STATUS, entry_word(&vhdl_file_open_status)},
        {vx::SVC_RANGE_ARRAY, entry_word(&range_array)},
        {vx::SVC_IMAGE_OF, entry_word(&image_of)},
        {vx::SVC_VALUE_OF_INT, entry_word(&value_of_int)},
        {vx::SVC_KERNEL_MALLOC, entry_word(&kernel_malloc)},
        {vx::SVC_KERNEL_FREE, entry_word(&kernel_free)},
        {vx::SVC_WAIT_SAVING_STACK, entry_word(&wait_saving_stack)},
        {vx::SVC_NOTHING, entry_word(&service_nothing)},
        {vx::SVC_SCHEDULE_TRANSACTION, entry_word(&schedule_transaction)},
        {vx::SVC_VITAL_GLITCH, entry_word(&VitalGlitch)},
        {vx::SVC_VITAL_RECOVERY_REMOVAL_CHECK, entry_word(&vital_recovery_removal_check)},
        {vx::SVC_VITAL_SETUP_HOLD_CHECK, entry_word(&vital_setup_hold_check)},
        {vx::SVC_VITAL_PERIOD_PULSE_CHECK, entry_word(&vital_period_pulse_check)},
        {vx::SVC_VITAL_CALC_DELAY, entry_word(&vital_calc_delay)},
    };
    for (const ServiceSlot& s : slots) std::memcpy(header + s.offset, &s.entry, 4);
}

void init_kernel(const char* setup_file, int reload) {
    Kernel& k = kernel();
    CycleState& c = k.cycle;
    LoaderState& ld = k.loader;

    c.ran_since_init = false;
    // An image shorter than its header would let the service vector below be written past the end
    // of the image.
    if (!ld.image_base || ld.image_size < vx::HDR_SIZE) bad_executable();
    c.header = ld.image_base;
    sim_now() = 0;
    c.previous_time = 0;
    // One byte below the image, so this value equals no address inside it.
    c.skip_continuation = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ld.image_base)) - 1;
    c.halt_request = false;
    c.step_request = false;
    c.stop_request = false;
    write_service_vector(ld.image_base);

    // Only a second or later call has an earlier simulation to clear away. Processes and queued
    // events are reset before the blocks that hold such records are freed.
    if (!k.init.first_init) {
        ax_reset();
        reset_scheduler();
        free_kernel_blocks();
    }
    reset_schedule_set();
    clear_event_queue();
    reset_signal_state();
    current_process() = nullptr;

    // The stream is read in sequence: the kernel records come first, and run_initialisation goes
    // on with the start lists from where this call stops. The two calls cannot change places.
    read_kernel_records(ld.stream);

    k.state = STATE_RUNNING;
    run_initialisation();

    ProcessState& p = k.processes;
    c.phase = 3;
    // Work left over from the start-up makes the cycle begin in phase 1, with the schedule list as
    // its run list. With nothing pending it begins in phase 3.
    if (p.current || p.schedule || p.wake || p.postponed) {
        c.phase = 1;
        p.current = p.schedule;
        clear_schedule_set();
    }
    // A halt or a fatal error during the start-up may have set another state, which must survive;
    // only an undisturbed start-up becomes ready.
    if (k.state == STATE_RUNNING) k.state = STATE_READY;
    ld.stream.close();
    c.last_stop = sim_now();

    if (k.state != STATE_DEFUNCT && k.state != STATE_HALTED) {
        // Linking turns the signals' image offsets into addresses, so it precedes the setup file
        // and the restarted watches, which deal with signals. A defunct or halted start-up gets
        // none of these steps.
        if (!k.hierarchy.linked) link_hierarchy(k.hierarchy.root);
        if (setup_file && *setup_file) read_setup_file(setup_file, reload);
        if (reload) {
            restart_kwatches();
            rearm_breakpoints();
        }
    }
    k.init.first_init = false;
}

// Runs the start lists with three header slots pointing to schedule_initial_transaction, so that
// assignments made before a first wait take the start-up path. Each slot's word is saved before it
// is overwritten and put back at the end.
void run_initialisation() {
    Kernel& k = kernel();
    uint8_t* header = image_header();
    for (int i = 0; i < 3; ++i) {
        std::memcpy(&k.init.kept_services[i], header + kInitialSlots[i], 4);
        uint32_t entry = entry_word(&schedule_initial_transaction);
        std::memcpy(header + kInitialSlots[i], &entry, 4);
    }
    k.init.startup_count = 0;
    current_process() = nullptr;

    // A fatal error ends the start-up; the state is then defunct.
    run_recoverable([&] {
        read_start_lists(k.loader.stream, start_process,
                         [] { return kernel().cycle.halt_request; });
        apply_current_transactions();
    });

    // This lies outside run_recoverable, so it is also reached after a fatal error: the counter
    // shows the end of the phase and the header gets its normal entries back in either case.
    k.init.startup_count = ~0u;
    for (int i = 0; i < 3; ++i) std::memcpy(header + kInitialSlots[i], &k.init.kept_services[i], 4);
}

ORV_SERVICE_ENTRY void schedule_initial_transaction(transaction* t) {
    t->value = t->inline_data();
    transaction* p;
    if (!(t->flags & vx::TF_ZERO_DELAY)) {
        // The time field arrives as a delay and becomes an absolute time here: a delay of 5 at
        // time 0 gives 5, and one of 5 at time 10 gives 15.
        t->time = time_sum(t->time, sim_now());
        p = preempt_transactions(t->target, t->time);
        // Pulse rejection applies only when neither the transport nor the marker flag is set. It
        // can change the insertion place, which is why p is assigned again.
        if (!(t->flags & (vx::TF_TRANSPORT | vx::TF_MARKER)))
            p = reject_inertial(t->target, t->value, p);
    } else {
        p = preempt_transactions(t->target, sim_now());
    }
    insert_transaction(t, p);
}

// Makes a transaction due at the current time from each deferred assignment. start_process calls
// it after every process, so one process's assignments are queued before the next one runs.
void commit_initial_assignments() {
    for_each_deferred([](deferred_assignment* r) {
        forget_deferred_target(r);
        transaction* t = take_transaction(r->size);
        t->time = sim_now();
        t->repeat = 0;
        t->flags = r->flags;
        t->size = r->size;
        t->target = r->target;
        t->flag_place = r->flag_place;
        // At most one word is copied: a size of 2 moves 2 bytes, and a size of 0 moves none.
        if (r->size > 0) std::memcpy(t->inline_data(), r->inline_value, r->size < 4 ? r->size : 4);
        t->value = t->inline_data();
        t->attribute_place = r->attribute_place;
        t->second_signal = r->second_signal;
        t->event_list = r->event_list;
        // The deferred record supplies an event list but no active list here, so the shared empty
        // list takes its place instead of a null pointer.
        t->active_list = kernel().hierarchy.empty_list;
        insert_transaction(t, nullptr);
    });
    end_deferred_delta();
}

void reset_scheduler() {
    reset_processes();
    clear_event_queue();
}

// init_kernel calls this after reset_scheduler, when the process lists and the event queue have
// already been emptied.
void free_kernel_blocks() {
    free_schedule_blocks();
    free_signal_blocks();
}
