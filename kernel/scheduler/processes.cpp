// Processes, waits, wake-ups, the run lists and the schedule set; the C++
// half of the process switch (the other half is process_switch.S).
#include "kernel/scheduler/processes.h"

#include <cstdlib>
#include <cstring>

#include "kernel/scheduler/event_queue.h"
#include "kernel/front_end.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/cancel_guard.h"
#include "kernel/runtime.h"
#include "kernel/services.h"

// Assembly half of the switch (process_switch.S).
extern "C" void orv_switch_call(uint32_t continuation, SwitchState* sw);
extern "C" void orv_switch_return();

namespace {

ProcessState& ps() { return kernel().processes; }

inline uintptr_t address_of(const void* p) { return reinterpret_cast<uintptr_t>(p); }

sensitivity_entry*& bucket_of(uint32_t place) {
    return ps().sensitivity[sensitivity_bucket(place)];
}

void push_entry(run_entry*& list, run_entry* e) {
    e->next = list;
    list = e;
}

// A run entry for a woken process, on the wake list or the postponed list.
void push_woken(sim_process* p, uint32_t timed_out) {
    // The entry gets its own copy of the continuation and the one-shot mark, since a one-shot
    // process goes back to the pool right after this.
    run_entry* e = take_run_entry();
    e->one_shot = (p->flags & vx::PF_ONE_SHOT) ? 1 : 0;
    e->continuation = p->continuation;
    e->timed_out = timed_out;
    e->process = p;
    push_entry((p->flags & vx::PF_POSTPONED) ? ps().postponed : ps().wake, e);
}

void take_out_of_queue(sim_process* p) {
    ProcessState& s = ps();
    if (p->queue_prev)
        p->queue_prev->queue_next = p->queue_next;
    else
        s.wait_queue = p->queue_next;
    if (p->queue_next)
        p->queue_next->queue_prev = p->queue_prev;
    else
        s.wait_tail = p->queue_prev;
    // Clearing PF_TIMED belongs to the removal: the callers take that flag as the sign that a
    // process is linked in the wait queue.
    p->queue_prev = p->queue_next = nullptr;
    p->flags &= ~uint32_t(vx::PF_TIMED);
}

void free_saved_stack(sim_process* p) {
    // A saved stack of one word lives in the process record itself and must not reach free.
    if (p->saved_buffer && p->saved_buffer != &p->inline_word)
        without_cancellation([&] { free(p->saved_buffer); });
    p->saved_buffer = nullptr;
    p->saved_size = 0;
}

ORV_OFF_HOT_PATH void give_process(sim_process* p) {
    free_saved_stack(p);
    ps().process_pool.give(p);
}

[[noreturn]] void broken_chain() { fatal_error("S0001 : Internal error: save_process_stack"); }

uint32_t load_word(uint32_t address) {
    // Addresses of the design are plain 32-bit numbers here; memcpy reads the word without
    // requiring alignment or a matching type.
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), 4);
    return w;
}

void store_word(uint32_t address, uint32_t w) {
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &w, 4);
}

}  // namespace

sim_process*& current_process() {
    return reinterpret_cast<sim_process*&>(kernel().imported.current_process);
}

// ---- resuming --------------------------------------------------------------

void resume_process(uint32_t continuation) {
    // Fills in what the assembly half needs, runs the continuation and tidies up when control is
    // back. With a process current, the size and address of its saved stack travel in two header
    // words, from which orv_resume_base and orv_resume_copy read them. Without one those words
    // stay as they are.
    SwitchState& sw = ps().sw;
    sw.continuation = continuation;
    sw.kernel_stack = &kernel().imported.kernel_stack;
    if (sim_process* p = current_process()) {
        set_header_word(vx::ARG_ATTRIBUTE_PLACE, p->saved_size);
        set_header_word(vx::ARG_SECOND_SIGNAL, static_cast<uint32_t>(address_of(p->saved_buffer)));
        kernel().imported.instance_data = p->instance;
    }
    cancellable([&] { orv_switch_call(continuation, &sw); });
    // Cleared before the release, as the code of the process has returned and nothing runs in it
    // any more. Callback processes that freed themselves meanwhile can only now lose their thunk.
    current_process() = nullptr;
    if (!ps().retired.empty()) release_retired_processes();
}

// Copies the stack between the waiting service's caller and the kernel
// frame base into the process and turns its frame chain into offsets.
void save_process_stack(uint32_t extra) {
    SwitchState& sw = ps().sw;
    sim_process* p = current_process();
    // Skips the service's saved frame pointer and return address (8 bytes) and extra bytes of
    // arguments, so that s is the first stack word belonging to the caller.
    const uint32_t s = sw.service_frame + 8 + extra;
    const uint32_t f = sw.frame_base;
    if (!p || s > f || (f - s) % 4) broken_chain();
    // The additional word holds the frame pointer at the front of the buffer. With s = 1000 and f
    // = 1040 the size is 44: word 0 is the frame pointer and the 40 stack bytes follow it.
    const uint32_t size = f - s + 4;
    uint32_t* buffer;
    if (size == 4) {
        buffer = &p->inline_word;
    } else {
        buffer = p->saved_buffer;
        // A heap buffer from an earlier wait is used again if the stack last saved in it was at
        // least this long.
        if (!buffer || buffer == &p->inline_word || p->saved_size < size) {
            free_saved_stack(p);
            buffer = static_cast<uint32_t*>(sim_alloc(size));
        }
        std::memcpy(buffer + 1, reinterpret_cast<const void*>(static_cast<uintptr_t>(s)), size - 4);
    }
    buffer[0] = load_word(sw.service_frame);  // the design's frame pointer
    p->saved_buffer = buffer;
    p->saved_size = size;

    // Every frame pointer of the chain must lie in the saved area, above the
    // one before it, until the kernel frame base is reached.
    uint32_t at = 0;
    for (;;) {
        uint32_t v = buffer[at / 4];
        // A pointer outside the saved area or off a word boundary would make the resume write to a
        // wrong place, so it is refused here.
        if (v < s || v > f || (v - s) % 4) broken_chain();
        // An address becomes an offset into the buffer, so the chain no longer depends on where
        // the stack lies. With s = 1000 and f = 1040, a frame at 1016 becomes 20 and the end at
        // 1040 becomes 44, the full size.
        uint32_t offset = v - s + 4;
        // Offsets must rise strictly, which also rules out an endless loop on a circular chain.
        if (offset <= at) broken_chain();
        buffer[at / 4] = offset;
        if (v == f) break;
        at = offset;
    }
}

extern "C" {

SwitchState* orv_switch_state() { return &kernel().processes.sw; }

// wait_saving_stack's body: `frame` is the service's own frame.
void orv_wait_saving_stack(uint32_t frame, uint32_t continuation, uint32_t* sensitivity,
                           const sim_time* timeout) {
    ps().sw.service_frame = frame;
    // The 12 bytes are the three word-sized arguments of the service: continuation, sensitivity
    // list and timeout.
    save_process_stack(12);
    wait_on(continuation, sensitivity, timeout);
}

void orv_suspend_fault() { fatal_error("S0001 : Internal error: suspend_process"); }

// suspend_process after unwinding: the continuation goes into the resume
// cell, the cell's thunk becomes the continuation; returns the exit address.
uint32_t orv_suspend_finish() {
    sim_process* p = current_process();
    if (!p || !p->resume_cell) fatal_error("S0001 : Internal error: suspend_process");
    *p->resume_cell = p->continuation;
    // From now on the process is resumed through the code one word behind the cell, while the cell
    // keeps the real continuation. The order matters: the continuation must be stored before it is
    // replaced.
    p->continuation = static_cast<uint32_t>(address_of(p->resume_cell + 1));
    return p->exit_address;
}

// resume_stub: where the saved stack goes back (the stack pointer of the
// resumed code is this + 4).
uint32_t orv_resume_base() {
    const SwitchState& sw = ps().sw;
    const uint32_t n = header_word(vx::ARG_ATTRIBUTE_PLACE);
    const uint32_t f = sw.frame_base;
    const uint32_t k = kernel().imported.kernel_stack;
    const uint32_t r = kernel().imported.resume_copy_size;
    // The kernel frame must have its fixed size, and the saved part must cover it with at least
    // two words to spare. The part to copy back into that frame may not exceed it.
    if (f < k || f - k != SW_KERNEL_FRAME || n % 4 || n < SW_KERNEL_FRAME + 8 || n > f || r % 4 ||
        r > SW_KERNEL_FRAME || !header_word(vx::ARG_SECOND_SIGNAL))
        fatal_error("S0001 : Internal error: resume_stub");
    // With n = 44 and f = 1040 the base is 996. Offset 4 then falls on 1000, where the first saved
    // stack word came from, and offset 44 on f.
    return f - n;
}

// resume_stub: copies the saved stack back to `base`, leaving the kernel's
// own frame as it is, and rebases the frame chain. Runs below `base`.
void orv_resume_copy(uint32_t base) {
    const uint32_t n = header_word(vx::ARG_ATTRIBUTE_PLACE);
    const auto* buffer = header_pointer<const uint8_t>(vx::ARG_SECOND_SIGNAL);
    const uint32_t r = kernel().imported.resume_copy_size;
    // The saved bytes end with the kernel's own frame. Only the part below it is copied, plus the
    // last r bytes of that frame when r is not 0.
    const uint32_t head = n - SW_KERNEL_FRAME;
    auto* stack = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(base));
    std::memcpy(stack, buffer, head);
    if (r) std::memcpy(stack + n - r, buffer + n - r, r);

    uint32_t at = 0;
    for (;;) {
        uint32_t offset = load_word(base + at);
        // The same conditions as at saving, tested again before an address is built from the
        // offset.
        if (offset <= at || offset > n || offset % 4) broken_chain();
        // Turns the offset back into an address: with a base of 996, offset 20 becomes 1016.
        store_word(base + at, base + offset);
        if (offset == n) break;
        // The link would lie in the part of the kernel's frame that was not copied back, so the
        // word there is not the saved one.
        if (offset >= head && offset < n - r)  // inside the kernel's frame
            broken_chain();
        at = offset;
    }
}

}  // extern "C"

// ---- run entries and the schedule set --------------------------------------

run_entry* take_run_entry() { return ps().run_pool.take(); }

void give_run_entry(run_entry* e) { ps().run_pool.give(e); }

// Adds e to the schedule unless an entry with the same continuation and timed_out is already
// there. It takes ownership of e in both cases: a duplicate goes straight back to the pool, so the
// caller must not use e afterwards.
void schedule_process(run_entry* e) {
    ProcessState& s = ps();
    uint32_t key = (e->continuation / 4) % ProcessState::kScheduleBuckets;
    schedule_entry*& bucket = s.schedule_buckets[key];
    if (!bucket) {
        // An empty bucket is noted at its first use, so that clear_schedule_set resets just the
        // buckets in use and not the whole table.
        s.used_buckets[s.used_count++] = static_cast<uint16_t>(key);
    } else {
        for (schedule_entry* x = bucket; x; x = x->next)
            if (x->continuation == e->continuation && x->timed_out == e->timed_out) {
                give_run_entry(e);
                return;
            }
    }
    ScheduleBlock* block = s.schedule_block;
    if (!block || block->used == ScheduleBlock::kEntries) {
        // Full blocks stay chained through older, since the buckets point into them until the set
        // is cleared.
        auto* fresh = static_cast<ScheduleBlock*>(sim_alloc(sizeof(ScheduleBlock)));
        fresh->older = block;
        fresh->used = 0;
        s.schedule_block = block = fresh;
    }
    schedule_entry* x = &block->entries[block->used++];
    x->continuation = e->continuation;
    x->timed_out = e->timed_out;
    x->next = bucket;
    bucket = x;
    push_entry(s.schedule, e);
}

void clear_schedule_set() {
    ProcessState& s = ps();
    // The buckets are emptied before the older blocks are freed, as they hold pointers into those
    // blocks.
    for (uint32_t i = 0; i < s.used_count; ++i) s.schedule_buckets[s.used_buckets[i]] = nullptr;
    s.used_count = 0;
    if (ScheduleBlock* block = s.schedule_block) {
        for (ScheduleBlock* b = block->older; b;) {
            ScheduleBlock* older = b->older;
            free(b);
            b = older;
        }
        // The newest block is kept for the next round, which saves an allocation when the schedule
        // fits into one block.
        block->older = nullptr;
        block->used = 0;
    }
    // Only the list head is dropped. The run entries are not given back here, so the list must
    // have been taken over before.
    s.schedule = nullptr;
}

// Leaves the buckets alone although they may point into the freed blocks, so they have to be
// cleared as well before the next schedule_process.
void free_schedule_blocks() {
    ProcessState& s = ps();
    for (ScheduleBlock* b = s.schedule_block; b;) {
        ScheduleBlock* older = b->older;
        free(b);
        b = older;
    }
    s.schedule_block = nullptr;
}

void reset_schedule_set() {
    ProcessState& s = ps();
    // Clears the whole table without relying on the record of used buckets, unlike
    // clear_schedule_set.
    std::memset(s.schedule_buckets, 0, sizeof s.schedule_buckets);
    s.used_count = 0;
    s.schedule = nullptr;
    free_schedule_blocks();
    s.schedule_block = static_cast<ScheduleBlock*>(sim_alloc(sizeof(ScheduleBlock)));
    s.schedule_block->older = nullptr;
    s.schedule_block->used = 0;
}

// Unlike schedule_process this also compares the process, so two processes that share a
// continuation are both woken. It takes over e in either case.
void push_unique_run_entry(run_entry* e) {
    for (run_entry* x = ps().wake; x; x = x->next)
        if (x->continuation == e->continuation && x->timed_out == e->timed_out &&
            x->process == e->process) {
            give_run_entry(e);
            return;
        }
    push_entry(ps().wake, e);
}

// Schedules each continuation of a zero-terminated list except the one to be skipped; duplicates
// are dropped by schedule_process. The list pointer itself must not be null.
ORV_OFF_HOT_PATH void schedule_list_entries(const uint32_t* list) {
    const uint32_t skip = kernel().cycle.skip_continuation;
    for (; *list; ++list) {
        if (*list == skip) continue;
        run_entry* e = take_run_entry();
        e->continuation = *list;
        schedule_process(e);
    }
}

// ---- waits -----------------------------------------------------------------

sim_process* take_process() {
    sim_process* p = ps().process_pool.take();
    p->exit_address =
        static_cast<uint32_t>(address_of(reinterpret_cast<const void*>(&orv_switch_return)));
    return p;
}

// Marks p as waiting and, if it has a timeout, links it into the queue, which is sorted by
// wake_time. A process without a timeout is never linked and is found through its sensitivity
// entries alone.
void wait_queue_insert(sim_process* p) {
    ProcessState& s = ps();
    if (p->flags & vx::PF_TIMED) {
        // In front of the first process that wakes at the same time or later.
        sim_process* at = nullptr;
        // A time later than the tail's goes straight to the end. Otherwise the search starts at
        // the front: in a queue of 10, 20, a second 20 goes before the first. Waking pushes each
        // process on the front of its list, so the two stand there in their order of waiting
        // again.
        if (!s.wait_tail || s.wait_tail->wake_time >= p->wake_time)
            for (at = s.wait_queue; at && at->wake_time < p->wake_time;) at = at->queue_next;
        p->queue_next = at;
        p->queue_prev = at ? at->queue_prev : s.wait_tail;
        if (p->queue_prev)
            p->queue_prev->queue_next = p;
        else
            s.wait_queue = p;
        if (at)
            at->queue_prev = p;
        else
            s.wait_tail = p;
    }
    p->flags |= vx::PF_WAITING;
}

void register_sensitivity(sim_process* p) {
    // The entries are rebuilt from scratch, so those of the former list must go first; otherwise
    // the process would still wake on its old places.
    unregister_sensitivity(p);
    if (!p->sensitivity) return;
    sensitivity_entry* last = nullptr;
    // The list ends with a zero word. A place named twice gets two entries, which does no harm, as
    // the first wake clears PF_WAITING.
    for (const uint32_t* place = p->sensitivity; *place; ++place) {
        sensitivity_entry* e = ps().entry_pool.take();
        e->place = *place;
        e->process = p;
        sensitivity_entry*& bucket = bucket_of(*place);
        e->bucket_next = bucket;
        if (bucket) bucket->bucket_prev = e;
        bucket = e;
        if (last)
            last->process_next = e;
        else
            p->entries = e;
        last = e;
    }
}

// Returns the entries of p, each taken out of its bucket in constant time through the back link.
// The sensitivity pointer stays set, so the list itself is not touched.
ORV_OFF_HOT_PATH void unregister_sensitivity(sim_process* p) {
    for (sensitivity_entry* e = p->entries; e;) {
        sensitivity_entry* next = e->process_next;
        if (e->bucket_prev)
            e->bucket_prev->bucket_next = e->bucket_next;
        else
            bucket_of(e->place) = e->bucket_next;
        if (e->bucket_next) e->bucket_next->bucket_prev = e->bucket_prev;
        ps().entry_pool.give(e);
        e = next;
    }
    p->entries = nullptr;
}

// Ends the wait of p. An ordinary process keeps its sensitivity entries for the next wait on the
// same list. A one-shot process is given back here, so the caller must not touch it afterwards.
void unlink_waiting_process(sim_process* p) {
    if (p->flags & vx::PF_TIMED) take_out_of_queue(p);
    p->flags &= ~uint32_t(vx::PF_WAITING);
    if (p->flags & vx::PF_ONE_SHOT) {
        unregister_sensitivity(p);
        give_process(p);
    }
}

void wake_sensitive_processes(const uint8_t* place) {
    const uint32_t key = static_cast<uint32_t>(address_of(place));
    sensitivity_entry*& bucket = bucket_of(key);
    for (sensitivity_entry* e = bucket; e;) {
        sensitivity_entry* next = e->bucket_next;
        sim_process* p = e->process;
        // Different places can share a bucket, so the address is compared. A process that is
        // running or already woken keeps its entries but is not waiting, and is passed over.
        if (e->place == key && (p->flags & vx::PF_WAITING)) {
            // Read before the unlinking, which may hand the record back to the pool.
            bool one_shot = p->flags & vx::PF_ONE_SHOT;
            push_woken(p, 0);
            unlink_waiting_process(p);
            // The saved next may have been one of the entries just given back, so the walk starts
            // again at the head. Processes woken before are no longer waiting and are not pushed
            // twice.
            if (one_shot) next = bucket;  // its entries are gone; it waits no more
        }
        e = next;
    }
}

ORV_HOT_PATH void wake_timed_processes() {
    const sim_time now = sim_now();
    const sim_time previous = kernel().cycle.previous_time;
    // The queue is sorted, so the first process with a later time ends the scan.
    for (sim_process* p = ps().wait_queue; p && p->wake_time <= now;) {
        // Unlinking clears queue_next, so it is fetched beforehand.
        sim_process* next = p->queue_next;
        if (p->wake_time >= previous) {
            push_woken(p, 1);
            unlink_waiting_process(p);
        }
        p = next;
    }
}

void next_wake_time(sim_time* out) {
    *out = ps().wait_queue ? ps().wait_queue->wake_time : ~sim_time(0);
}

// Frees a process in any state of waiting: both its queue link and its bucket entries are removed
// before the record is given back, or later wakes would reach a reused record.
void free_process(sim_process* p) {
    if (p->flags & vx::PF_TIMED) take_out_of_queue(p);
    unregister_sensitivity(p);
    give_process(p);
}

void mark_postponed() {
    if (sim_process* p = current_process()) p->flags |= vx::PF_POSTPONED;
}

namespace {

// The process that called a wait service; compiled code waits only from a
// process.
sim_process* waiting_process(const char* service) {
    sim_process* p = current_process();
    if (!p) fatal_errorf("S0001 : Internal error: %s", service);
    return p;
}

void wait_with_timeout(sim_process* p, const sim_time* timeout) {
    if (timeout) {
        // The timeout is relative and becomes an absolute time here. A sum that does not fit stays
        // at the end of time instead of wrapping to an early one.
        p->wake_time = time_sum(sim_now(), *timeout);
        p->flags |= vx::PF_TIMED;
    } else {
        p->flags &= ~uint32_t(vx::PF_TIMED);
    }
    wait_queue_insert(p);
}

}  // namespace

ORV_SERVICE_ENTRY void wait_on(uint32_t continuation, uint32_t* sensitivity,
                               const sim_time* timeout) {
    sim_process* p = waiting_process("wait_on");
    p->continuation = continuation;
    // The pointers are compared, not the contents: a process that waits on the same list again
    // keeps its entries and saves the registration. A list must therefore not change while it
    // stays registered.
    if (sensitivity != p->sensitivity) {
        p->sensitivity = sensitivity;
        register_sensitivity(p);
    }
    wait_with_timeout(p, timeout);
}

// Continues an earlier wait with the same list and the same absolute wake_time. If a wait began at
// 10 with a timeout of 50, a wake at 25 followed by this call with timed set still ends at 60.
ORV_SERVICE_ENTRY void wait_resume(uint32_t continuation, uint32_t timed) {
    sim_process* p = waiting_process("wait_resume");
    p->continuation = continuation;
    if (timed)
        p->flags |= vx::PF_TIMED;
    else
        p->flags &= ~uint32_t(vx::PF_TIMED);
    wait_queue_insert(p);
}

ORV_SERVICE_ENTRY ORV_HOT_PATH void wait_header() {
    sim_process* p = waiting_process("wait_header");
    auto* list = header_pointer<uint32_t>(vx::ARG_EVENT_LIST);
    // The second test covers a process whose list pointer is already set but which has no entries
    // yet.
    if (list != p->sensitivity || !p->entries) {
        p->sensitivity = list;
        register_sensitivity(p);
    }
    // At this point wake_time holds a relative timeout, with the end of time standing for none;
    // wait_with_timeout replaces it by the absolute time.
    if (p->wake_time == ~sim_time(0)) {
        wait_with_timeout(p, nullptr);
    } else {
        sim_time timeout = p->wake_time;
        wait_with_timeout(p, &timeout);
    }
    current_process() = nullptr;
}

// ---- callback processes ----------------------------------------------------

namespace {

// The exact length of the code written below: 5 + 1 + 5 + 3 + 1 + 5 + 3 + 1 bytes.
constexpr uint32_t kThunkSize = 24;

uint8_t* put_byte(uint8_t* at, uint8_t b) {
    *at = b;
    return at + 1;
}

uint8_t* put_word(uint8_t* at, uint32_t w) {
    std::memcpy(at, &w, 4);
    return at + 4;
}

// E8 and the operand that reaches `target` from the end of the call.
uint8_t* put_call(uint8_t* at, const void* target) {
    at = put_byte(at, 0xe8);
    // The operand is relative to the next instruction, 4 bytes past its own start. With the
    // operand at 0x1001 and the target at 0x1100 it is 0x1100 - 0x1005 = 0xfb.
    return put_word(at, static_cast<uint32_t>(address_of(target) - (address_of(at) + 4)));
}

}  // namespace

// Creates a process whose continuation is a small piece of generated code that calls handler with
// data and passes the result to callback_return. The process owns this code and its sensitivity
// list, and release_callback_process frees both. It waits at once, on place if given and for the
// timeout unless that is the end of time.
sim_process* new_callback_process(callback_handler_fn handler, void* data, const sim_time* timeout,
                                  const uint8_t* place) {
    sim_process* p = take_process();
    p->flags = vx::PF_POSTPONED;

    // mov eax, data; push eax; call handler; add esp, 4; push eax;
    // call callback_return; add esp, 4; ret
    auto* thunk = static_cast<uint8_t*>(exec_alloc(kThunkSize));
    uint8_t* at = put_byte(thunk, 0xb8);
    at = put_word(at, static_cast<uint32_t>(address_of(data)));
    at = put_byte(at, 0x50);
    at = put_call(at, reinterpret_cast<const void*>(handler));
    at = put_byte(put_byte(put_byte(at, 0x83), 0xc4), 0x04);
    at = put_byte(at, 0x50);
    at = put_call(at, reinterpret_cast<const void*>(&callback_return));
    at = put_byte(put_byte(put_byte(at, 0x83), 0xc4), 0x04);
    put_byte(at, 0xc3);
    p->continuation = static_cast<uint32_t>(address_of(thunk));

    auto* list = static_cast<uint32_t*>(sim_alloc(place ? 8 : 4));
    // Without a place, this single zero word is already the terminator, so the list is empty.
    list[0] = static_cast<uint32_t>(address_of(place));
    if (place) list[1] = 0;
    p->sensitivity = list;
    register_sensitivity(p);

    // Stays at the end of time for a callback without a timeout; otherwise wait_with_timeout
    // overwrites it with the absolute time.
    p->wake_time = *timeout;
    wait_with_timeout(p, *timeout == ~sim_time(0) ? nullptr : timeout);
    return p;
}

// A nonzero result arms the callback again for its place, whose entries are still registered. The
// timeout is not renewed. With a zero result the process stays registered but is not woken, as
// PF_WAITING is missing.
ORV_SERVICE_ENTRY void callback_return(int result) {
    if (sim_process* p = current_process()) {
        p->flags &= ~uint32_t(vx::PF_TIMED);
        if (result) p->flags |= vx::PF_WAITING;
    }
    clear_call_arguments();
}

namespace {

void release_callback_process(sim_process* p) {
    // The continuation is the address of the thunk, so it must not have been changed since the
    // process was created.
    exec_free(reinterpret_cast<void*>(static_cast<uintptr_t>(p->continuation)));
    free(p->sensitivity);
    give_process(p);
}

// Takes every run entry of the process off the run lists.
void purge_run_entries(const sim_process* p) {
    ProcessState& s = ps();
    for (run_entry** list : {&s.current, &s.schedule, &s.wake, &s.postponed}) {
        for (run_entry** at = list; *at;) {
            // The walk holds the address of the link and not the entry, so the head and inner
            // entries are removed in the same way.
            run_entry* e = *at;
            if (e->process == p) {
                *at = e->next;
                give_run_entry(e);
            } else {
                at = &e->next;
            }
        }
    }
}

}  // namespace

// Stops the wait and removes every reference from the queue, the buckets and the run lists before
// the memory goes.
void free_callback_process(sim_process* p) {
    if (p->flags & vx::PF_TIMED) take_out_of_queue(p);
    p->flags &= ~uint32_t(vx::PF_WAITING);
    unregister_sensitivity(p);
    purge_run_entries(p);
    // A process that frees itself runs its own code: freed when it returns.
    if (p == current_process())
        ps().retired.push_back(p);
    else
        release_callback_process(p);
}

void release_retired_processes() {
    std::vector<sim_process*> retired;
    // The list is emptied before the releases, so the shared state holds no pointer to a process
    // being freed.
    retired.swap(ps().retired);
    for (sim_process* p : retired) release_callback_process(p);
}

void clear_call_arguments() {
    // The header words exist only while an image is loaded; the continuation is reset in either
    // case.
    if (image_header()) {
        set_header_word(vx::ARG_EVENT_LIST, 0);
        set_header_word(vx::ARG_ACTIVE_LIST, 0);
    }
    ps().sw.continuation = 0;
}

// ---- a new simulation --------------------------------------------------------

void reset_processes() {
    // Run entries go first because they point to processes. Each free_process then unlinks its
    // process from the queue and from its buckets, so both loops below shrink what they test and
    // come to an end. A process with a timeout and a sensitivity list is freed by the first of
    // them and no longer found by the second.
    ProcessState& s = ps();
    for (run_entry** list : {&s.wake, &s.postponed, &s.schedule, &s.current}) {
        for (run_entry* e = *list; e;) {
            run_entry* next = e->next;
            give_run_entry(e);
            e = next;
        }
        *list = nullptr;
    }
    while (s.wait_queue) free_process(s.wait_queue);
    // Processes that still wait on signals (each found through its entries).
    for (auto& bucket : s.sensitivity)
        while (bucket) free_process(bucket->process);
    s.wait_tail = nullptr;
}
