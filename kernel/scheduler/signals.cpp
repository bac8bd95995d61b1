// Signal assignment, drivers and signal attributes.
#include "kernel/scheduler/signals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/scheduler/event_queue.h"
#include "kernel/files/textio.h"
#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/reports.h"
#include "kernel/values/kernel_strings.h"
#include "kernel/scheduler/processes.h"
#include "kernel/runtime.h"
#include "kernel/services.h"

namespace {

SignalState& ss() { return kernel().signals; }

uint32_t* empty_list() { return kernel().hierarchy.empty_list; }

// Head of the set_link chain for the bucket of `target`. Different targets can share a bucket, so
// a search has to compare each record's target.
deferred_assignment*& set_bucket(const uint8_t* target) {
    return ss().set[address_bucket(target, SignalState::kSetBits)];
}

// A three-bit field, 0 for a signal without attributes. Bit 1 asks for the active and event flags,
// bit 2 for the two times, bit 4 for the last value; see record_signal_attributes for the layout.
uint32_t attribute_kind(uint32_t flags) { return (flags >> vx::TF_KIND_SHIFT) & 7; }

// Values are mostly one byte or one word: compared and copied inline.
bool same_value(const uint8_t* a, const uint8_t* b, uint32_t size) {
    if (size == 1) return *a == *b;
    if (size == 4) {
        uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x == y;
    }
    return std::memcmp(a, b, size) == 0;
}

void store_value(uint8_t* target, const uint8_t* value, uint32_t size) {
    if (size == 1)
        *target = *value;
    else if (size == 4)
        std::memcpy(target, value, 4);
    else
        std::memmove(target, value, size);
}

// The change test of every application.
bool value_changes(uint32_t flags, uint32_t size, const uint8_t* value, const uint8_t* target,
                   const uint8_t* flag_place) {
    // A null assignment carries no value to compare: it is a change exactly when the driver is
    // still connected. A second null in a row therefore wakes nothing.
    if (flags & vx::TF_NULL) return *flag_place & vx::SB_CONNECTED;
    bool differs = !same_value(value, target, size);
    // Connecting a disconnected driver counts as a change even when the value bytes are equal.
    if (flags & vx::TF_CONNECTING) return differs || !(*flag_place & vx::SB_CONNECTED);
    return differs;
}

void set_connected(uint8_t* flag_byte, bool on) {
    if (on)
        *flag_byte |= vx::SB_CONNECTED;
    else
        *flag_byte &= ~uint8_t(vx::SB_CONNECTED);
}

// Stores the value; a connecting assignment connects the driver, a null one
// disconnects it (on the flag byte and, when `also` is given, there too).
void apply_change(uint32_t flags, uint32_t size, const uint8_t* value, uint8_t* target,
                  uint8_t* flag_place, uint8_t* also) {
    // Disconnecting leaves the value bytes of the target as they were and touches just the flag
    // bytes.
    if (flags & vx::TF_NULL) {
        set_connected(flag_place, false);
        if (also) set_connected(also, false);
        return;
    }
    if (flags & vx::TF_CONNECTING) {
        set_connected(flag_place, true);
        if (also) set_connected(also, true);
    }
    store_value(target, value, size);
}

// One application of a value to a signal, shared by transactions, deferred
// and immediate assignments. Returns whether the value changed.
bool apply_value(uint32_t flags, uint32_t size, const uint8_t* value, uint8_t* target,
                 uint8_t* flag_place, uint8_t* attribute_place, uint8_t* second_signal,
                 const uint32_t* event_list, bool connect_second) {
    // The test has to come before anything is stored: it compares against the target's old bytes
    // and the old connected flag, both of which apply_change overwrites.
    bool changed = value_changes(flags, size, value, target, flag_place);
    uint32_t kind = attribute_kind(flags);
    // Runs before apply_change because `target` is passed as the old value; after the store, the
    // last-value copy would hold the new one.
    if (kind) record_signal_attributes(kind, flag_place, changed, target, size);
    bool has_attribute = attribute_place != kNoneAddress;
    if (changed)
        apply_change(flags, size, value, target, flag_place,
                     connect_second && has_attribute ? attribute_place : nullptr);
    // The second attribute place gets flags and times but no last value: masking with 3 drops bit
    // 4, and no old value is passed.
    if (has_attribute && (kind & 3))
        record_signal_attributes(kind & 3, attribute_place, changed, nullptr, 0);
    // Event work happens just on a change, and after the new value is in place. Processes waiting
    // on the second signal's place are woken as well. The active list is left to the callers,
    // which schedule it whether or not the value changed.
    if (changed) {
        note_signal_change(kernel().watches, target);
        wake_sensitive_processes(target);
        if (second_signal != kNoneAddress) wake_sensitive_processes(second_signal);
        schedule_list(event_list);
    }
    return changed;
}

// A repeating stimulus transaction comes back after its period. A period
// of 0 would bring it back at the same time for ever, and so would a period
// that reaches past the end of time.
ORV_OFF_HOT_PATH void repeat_stimulus(const transaction* t) {
    // Subtracting from the end of time avoids an overflowing sum. With 100 units left, a period of
    // 99 is queued again, while one of 100, which would land exactly on the end, is dropped.
    if (!t->repeat || kEndOfTime - t->time <= t->repeat) return;
    transaction* again = take_transaction(4);
    std::memcpy(static_cast<void*>(again), t, sizeof(transaction));
    // The byte copy brought along a value pointer into the old record, so it must be pointed at
    // the copy's own inline data. The copied node is cleared for the same reason: it belongs to
    // the old record.
    again->value = again->inline_data();
    again->time = time_sum(t->time, t->repeat);
    again->node = nullptr;
    insert_transaction(again, nullptr);
}

// Remembers a flag byte whose active and event bits clear_changed_signals must take away. The
// newest block is at the head and the only one with room. A place may be pushed more than once;
// clearing it twice does no harm.
void push_changed(uint8_t* place) {
    SignalState& s = ss();
    ChangedBlock* b = s.changed;
    if (!b || b->count == ChangedBlock::kPlaces) {
        auto* fresh = static_cast<ChangedBlock*>(sim_alloc(sizeof(ChangedBlock)));
        fresh->count = 0;
        fresh->older = b;
        s.changed = b = fresh;
    }
    b->places[b->count++] = place;
}

deferred_assignment* allocate_records(uint32_t count) {
    return static_cast<deferred_assignment*>(sim_alloc(count * sizeof(deferred_assignment)));
}

// The record after the current one becomes current.
void next_deferred() {
    SignalState& s = ss();
    // `used` is also the index of the current record, so the increment both keeps the finished
    // record and selects the next one. Indexes below the capacity lie in the first array, later
    // ones in overflow blocks. The array is not enlarged here, because the set's buckets and
    // chains point into it.
    uint32_t i = ++s.used;
    if (i < s.capacity) {
        current_deferred() = &s.first[i];
        return;
    }
    // Position within the last overflow block. At i == capacity, and again every kRecords records,
    // k is 0 and a new block is chained on before its first record becomes current.
    uint32_t k = (i - s.capacity) % DeferredBlock::kRecords;
    if (k == 0) {
        auto* block = static_cast<DeferredBlock*>(sim_alloc(sizeof(DeferredBlock)));
        block->next = nullptr;
        if (s.overflow_last)
            s.overflow_last->next = block;
        else
            s.overflow = block;
        s.overflow_last = block;
    }
    current_deferred() = &s.overflow_last->records[k];
}

void free_overflow() {
    SignalState& s = ss();
    for (DeferredBlock* b = s.overflow; b;) {
        DeferredBlock* next = b->next;
        free(b);
        b = next;
    }
    s.overflow = s.overflow_last = nullptr;
}

// Sizes of 1 and 4 bytes without a call: a copy of a size known only at run
// time would call the library.
void copy_inline(uint8_t* inline_value, uint32_t size, const uint8_t* value) {
    // The inline field holds 4 bytes, so no more than that is copied. Shorter values are padded
    // with zeros, leaving no bytes of the record's earlier use behind them.
    if (size >= 4) {
        std::memcpy(inline_value, value, 4);
        return;
    }
    std::memset(inline_value, 0, 4);
    if (size == 1)
        inline_value[0] = value[0];
    else
        std::memcpy(inline_value, value, size);
}

}  // namespace

// Returns a reference, so assigning through it changes the word in the import area itself.
// defer_assignment and assign_now take their input from the record this word points at, which must
// be filled in before they are called.
deferred_assignment*& current_deferred() {
    return reinterpret_cast<deferred_assignment*&>(kernel().imported.current_deferred);
}

// ---- the changed-signal stack and the attribute records --------------------

void record_signal_attributes(uint32_t kind, uint8_t* place, bool changed, const uint8_t* old_value,
                              uint32_t size) {
    // The layout at `place` depends on the kind. With bit 1 the flag byte comes first and the two
    // 8-byte times start at offset 4, otherwise at 0. The last value follows the times: at 16 for
    // kind 6 (0 + 16) and at 20 for kind 7 (4 + 16).
    if (kind < 1 || kind > 7) return;
    if (kind & 1) {
        push_changed(place);
        *place |= vx::SB_ACTIVE;
        if (changed) *place |= vx::SB_EVENT;
    }
    if (kind & 2) {
        uint8_t* times = place + ((kind & 1) ? 4 : 0);
        sim_time now = sim_now();
        std::memcpy(times, &now, 8);
        // The first time is set by each application, the second only when the value changed.
        if (changed) std::memcpy(times + 8, &now, 8);
    }
    if ((kind & 4) && old_value) {
        static const uint32_t kLastValueAt[8] = {0, 0, 0, 0, 0, 0, 16, 20};
        // Kind 5 has flags but no times, so a one-byte value sits right behind the flag byte and a
        // larger one starts at offset 4. Kind 4 has the value alone, at 0.
        uint32_t at = kind == 5 ? (size < 2 ? 1 : 4) : kLastValueAt[kind];
        std::memmove(place + at, old_value, size);
    }
}

// Clears the active and event bits of the recorded places and leaves the connected bit, which
// shares the byte, alone. Blocks are emptied from newest to oldest and freed except for the
// oldest, which stays for the next use: of three blocks, two are freed.
void clear_changed_signals() {
    SignalState& s = ss();
    for (ChangedBlock* b = s.changed; b;) {
        for (uint32_t i = 0; i < b->count; ++i)
            *b->places[i] &= ~uint8_t(vx::SB_ACTIVE | vx::SB_EVENT);
        b->count = 0;
        ChangedBlock* older = b->older;
        if (!older) break;
        free(b);
        s.changed = b = older;
    }
}

// ---- transactions -----------------------------------------------------------

ORV_SERVICE_ENTRY ORV_HOT_PATH transaction* new_transaction(uint32_t size) { return take_transaction(size); }

// On entry t->time holds a delay; it is made absolute here, before the queue is searched by time.
// Preemption comes first and gives the place `p` in the target's queue, which inertial rejection
// may move and insert_transaction then uses. Transport and marker transactions skip the rejection.
ORV_SERVICE_ENTRY ORV_HOT_PATH void schedule_transaction(transaction* t) {
    t->value = t->inline_data();
    t->time = time_sum(t->time, sim_now());
    transaction* p = preempt_transactions(t->target, t->time);
    if (!(t->flags & (vx::TF_TRANSPORT | vx::TF_MARKER)))
        p = reject_inertial(t->target, t->value, p);
    insert_transaction(t, p);
}

ORV_SERVICE_ENTRY void service_nothing() {}

ORV_SERVICE_ENTRY ORV_HOT_PATH void signal_assignment(uint32_t flags, uint32_t size, uint8_t* target,
                                         uint8_t* flag_place, const uint8_t* value) {
    auto* attribute_place = header_pointer<uint8_t>(vx::ARG_ATTRIBUTE_PLACE);
    auto* second_signal = header_pointer<uint8_t>(vx::ARG_SECOND_SIGNAL);
    auto* event_list = header_pointer<uint32_t>(vx::ARG_EVENT_LIST);
    // A deferred record has room for 4 value bytes, so a larger value takes the transaction path
    // even with zero delay: 8 bytes with TF_ZERO_DELAY set still become a transaction, with the
    // delay read from the image header.
    if (!(flags & vx::TF_ZERO_DELAY) || size > 4) {
        transaction* t = take_transaction(size);
        std::memcpy(&t->time, image_header() + vx::ARG_DELAY, 8);
        t->repeat = 0;
        t->flags = flags;
        t->size = size;
        t->target = target;
        t->flag_place = flag_place;
        // A null assignment has no value, so `value` is not read.
        if (!(flags & vx::TF_NULL)) std::memcpy(t->inline_data(), value, size);
        t->attribute_place = attribute_place;
        t->second_signal = second_signal;
        t->event_list = event_list;
        t->active_list = header_pointer<uint32_t>(vx::ARG_ACTIVE_LIST);
        schedule_transaction(t);
        return;
    }
    // The record must be complete before defer_assignment is called, since that function takes
    // everything except the active list from the current record.
    deferred_assignment* r = current_deferred();
    if (flags & vx::TF_NULL) {
        r->size = 0;
    } else {
        copy_inline(r->inline_value, size, value);
        r->size = size;
    }
    r->flags = flags;
    r->target = target;
    r->flag_place = flag_place;
    r->second_signal = second_signal;
    r->attribute_place = attribute_place;
    r->event_list = event_list;
    defer_assignment(header_pointer<uint32_t>(vx::ARG_ACTIVE_LIST));
}

// The active list is scheduled on every application, the event list inside apply_value just on a
// change. A repeat is made last, as a copy of this record, so `t` must stay valid until then.
void apply_transaction(transaction* t) {
    apply_value(t->flags, t->size, t->value, t->target, t->flag_place, t->attribute_place,
                t->second_signal, t->event_list, true);
    schedule_list(t->active_list);
    if (t->flags & vx::TF_REPEAT) repeat_stimulus(t);
}

ORV_SERVICE_ENTRY void cancel_signal_transactions(uint8_t* target) {
    cancel_target_chain(target_chain(target), target);
}

// ---- zero-delay and immediate assignments ------------------------------------

ORV_SERVICE_ENTRY void defer_assignment(uint32_t* active_list) {
    // Several assignments to one target in a delta collapse into one record, the last value
    // winning. Assigning 0 and then 1 leaves a single record holding 1, so the passing 0 causes no
    // event.
    deferred_assignment* r = current_deferred();
    uint8_t* target = r->target;
    deferred_assignment*& bucket = set_bucket(target);
    deferred_assignment* holder = nullptr;
    for (deferred_assignment* x = bucket; x; x = x->set_link)
        if (x->target == target) {
            // Flags, size and value are replaced; the places and the event list stay those of the
            // first assignment. The current record is not used up and serves the next assignment.
            x->flags = r->flags;
            x->size = r->size;
            std::memcpy(x->inline_value, r->inline_value, 4);
            holder = x;
            break;
        }
    // First assignment to this target in the delta: the current record joins the set, and only
    // then does next_deferred move on to a fresh one.
    if (!holder) {
        r->set_link = bucket;
        bucket = r;
        holder = r;
        next_deferred();
    }
    // A zero-delay assignment also cancels what is still queued for the target; otherwise an older
    // transaction could later overwrite the new value.
    cancel_target_chain(target_chain(target), target);
    holder->value = holder->inline_value;
    schedule_list(active_list);
}

ORV_SERVICE_ENTRY void assign_now(uint32_t* active_list) {
    // The current record serves as an argument block here: it is applied at once, does not join
    // the set and stays current for the next assignment. A value of up to 4 bytes is in the record
    // itself; for a larger one r->value must point to a heap buffer, which passes to this
    // function.
    deferred_assignment* r = current_deferred();
    cancel_target_chain(target_chain(r->target), r->target);
    if (r->size <= 4) r->value = r->inline_value;
    apply_value(r->flags, r->size, r->value, r->target, r->flag_place, r->attribute_place,
                r->second_signal, r->event_list, false);
    schedule_list(active_list);
    // Freed after the value has been stored. Clearing the pointer matters because the record stays
    // current and will be filled again.
    if (r->size > 4) {
        free(r->value);  // the design's buffer for a larger value
        r->value = nullptr;
    }
}

namespace {

// The records of the current delta in the order they were made: the first
// array, then the overflow blocks, through one loop, so that `f` is taken
// in once.
template <class F>
void visit_deferred(F f) {
    SignalState& s = ss();
    // The count is read once at the start, so records that `f` might add would not be visited.
    uint32_t left = s.used;
    deferred_assignment* records = s.first;
    uint32_t count = left < s.capacity ? left : s.capacity;
    DeferredBlock* next = s.overflow;
    for (;;) {
        for (uint32_t i = 0; i < count; ++i) f(&records[i]);
        left -= count;
        if (!left || !next) break;
        records = next->records;
        count = left < DeferredBlock::kRecords ? left : DeferredBlock::kRecords;
        next = next->next;
    }
}

}  // namespace

// Only walks the records: the set and the record count stay as they are, unlike in
// apply_deferred_assignments. forget_deferred_target and end_deferred_delta do those parts.
void for_each_deferred(void (*f)(deferred_assignment* record)) { visit_deferred(f); }

// Empties the whole bucket, including other targets chained in it. That suits a pass over all
// records at the end of a delta; in the middle of one, a neighbour would drop out of the set and
// its next assignment would make a second record.
void forget_deferred_target(const deferred_assignment* record) {
    set_bucket(record->target) = nullptr;
}

// Ends the delta once the records are dealt with: their contents are not kept, and buckets must no
// longer point at them, because the array may be freed here.
void end_deferred_delta() {
    SignalState& s = ss();
    if (s.used > s.capacity) {
        free(s.first);
        free_overflow();
        uint32_t k = DeferredBlock::kRecords;
        // Rounds the number used up to whole blocks, so that a delta of the same size fits the
        // first array next time. If kRecords were 100, 230 used records would give (230 + 99) /
        // 100 * 100 = 300.
        s.capacity = (s.used + k - 1) / k * k;
        s.first = allocate_records(s.capacity);
    }
    s.used = 0;
    current_deferred() = s.first;
}

ORV_HOT_PATH void apply_deferred_assignments() {
    visit_deferred([](deferred_assignment* r) {
        // Emptying buckets record by record leaves the set empty for the next delta without
        // clearing the whole table.
        set_bucket(r->target) = nullptr;
        apply_value(r->flags, r->size, r->inline_value, r->target, r->flag_place,
                    r->attribute_place, r->second_signal, r->event_list, true);
    });
    end_deferred_delta();
}

// ---- signals made by compiled code and by the kernel -------------------------

ORV_SERVICE_ENTRY interface_t* new_signal(uint8_t* place, uint32_t* event_list,
                                          uint32_t* active_list) {
    // The node and its descriptor are separate zero-filled allocations, so fields not set below
    // are 0. The two lists are kept by pointer, not copied, and must live as long as the signal is
    // used.
    auto* node = static_cast<interface_t*>(sim_alloc(sizeof(interface_t)));
    std::memset(static_cast<void*>(node), 0, sizeof(interface_t));
    auto* d = static_cast<signal_desc*>(sim_alloc(sizeof(signal_desc)));
    std::memset(static_cast<void*>(d), 0, sizeof(signal_desc));
    d->value_place = reinterpret_cast<uintptr_t>(place);
    d->attribute_place = kNoPlace;
    d->second_signal = kNoPlace;
    d->event_list = event_list;
    d->active_list = active_list;
    node->desc = d;
    return node;
}

void schedule_real_delay_value(interface_t* node, uint32_t value, double delay) {
    const signal_desc* d = node->desc;
    transaction* t = take_transaction(4);
    t->flags = vx::TF_TRANSPORT;
    double fs = std::floor(delay + 0.5);
    // Rounds to the nearest whole unit, halves upwards: 2.4 gives 2 and 2.5 gives 3. Negative
    // delays become 0, and values too large for 64 bits become the largest time, since converting
    // an out-of-range double to an integer is undefined.
    sim_time offset = fs <= 0 ? 0 : fs >= 18446744073709551615.0 ? ~sim_time(0) : sim_time(fs);
    t->time = time_sum(sim_now(), offset);
    t->size = 4;
    t->value = t->inline_data();
    std::memcpy(t->inline_value, &value, 4);
    t->target = reinterpret_cast<uint8_t*>(d->value_place);
    // Signals driven through a descriptor here and in deposit_value have their flag byte 8 bytes
    // after the value.
    t->flag_place = t->target + 8;
    t->attribute_place = reinterpret_cast<uint8_t*>(d->attribute_place);
    t->second_signal = reinterpret_cast<uint8_t*>(d->second_signal);
    t->event_list = d->event_list;
    t->active_list = d->active_list;
    // Inserted without preemption or rejection, so transactions already queued for this target
    // stay.
    insert_transaction(t, nullptr);
}

void deposit_value(interface_t* node, uint32_t value) {
    const signal_desc* d = node->desc;
    auto* target = reinterpret_cast<uint8_t*>(d->value_place);
    // Drops queued transactions so that none of them overwrites the deposited value later.
    cancel_target_chain(target_chain(target), target);
    deferred_assignment* r = current_deferred();
    r->flags = vx::TF_TRANSPORT | vx::TF_ZERO_DELAY;
    r->size = 4;
    std::memcpy(r->inline_value, &value, 4);
    r->value = r->inline_value;
    r->target = target;
    r->flag_place = target + 8;
    r->attribute_place = reinterpret_cast<uint8_t*>(d->attribute_place);
    r->second_signal = reinterpret_cast<uint8_t*>(d->second_signal);
    r->event_list = d->event_list;
    // The record is appended without entering the set, so it is not merged with others: two
    // deposits in one delta make two records, and as they are applied in order, the later value
    // stands.
    r->set_link = nullptr;
    next_deferred();
    schedule_list(d->active_list);
}

// ---- VitalGlitch -------------------------------------------------------------

namespace {

// A std_logic value as its character; a position beyond the table counts as 'X'.
char std_logic_char(uint32_t position) {
    static const char kChars[] = "UX01ZWLH-";
    return position < 9 ? kChars[position] : 'X';
}

std::string ns_text(sim_time t) { return time_in_unit_text(&t, 6); }

// Builds a one-byte transaction from the signal's word array: target, flag place, attribute place
// and second signal are words 1 to 4. `time` is absolute here, not a delay, which is why
// schedule_at is used instead of schedule_transaction.
transaction* glitch_transaction(const uint32_t* signal, sim_time time, uint8_t value,
                                uint32_t flags, uint32_t* active_list) {
    transaction* t = take_transaction(1);
    t->time = time;
    t->flags = flags;
    t->size = 1;
    t->value = t->inline_data();
    t->inline_value[0] = value;
    t->target = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(signal[1]));
    t->flag_place = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(signal[2]));
    t->attribute_place = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(signal[3]));
    t->second_signal = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(signal[4]));
    t->event_list = empty_list();
    t->active_list = active_list;
    return t;
}

void schedule_at(transaction* t) {
    transaction* p = preempt_transactions(t->target, t->time);
    if (!(t->flags & vx::TF_TRANSPORT)) p = reject_inertial(t->target, t->value, p);
    insert_transaction(t, p);
}

}  // namespace

ORV_SERVICE_ENTRY void VitalGlitch(uint32_t* signal, uint8_t* glitch_data,
                                   const uint32_t* port_name, uint32_t new_value,
                                   const sim_time* new_delay, uint32_t mode, uint32_t x_on,
                                   uint32_t msg_on, uint32_t severity) {
    enum { ON_EVENT = 0, ON_DETECT = 1, VITAL_INERTIAL = 2, VITAL_TRANSPORT = 3 };
    const sim_time now = sim_now();
    sim_time t_new = time_sum(now, *new_delay);
    const uint8_t value = static_cast<uint8_t>(new_value);
    uint32_t flags = (signal[6] & 7) << vx::TF_KIND_SHIFT;
    if (signal[0] != signal[1]) flags |= vx::TF_CONNECTING;
    auto* active = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(signal[5]));

    // glitch_data carries the state between calls: the time of the scheduled value at 0, the
    // glitch time at 8 and the scheduled value at 16. Transport mode, and any mode other than the
    // two glitch modes, skips detection but still updates this state.
    sim_time scheduled, glitch;
    std::memcpy(&scheduled, glitch_data, 8);
    std::memcpy(&glitch, glitch_data + 8, 8);
    uint8_t scheduled_value = glitch_data[16];

    if (mode == VITAL_TRANSPORT) {
        flags |= vx::TF_TRANSPORT;
    } else if (mode == ON_EVENT || mode == ON_DETECT) {
        if (scheduled <= now) {
            // The earlier value has already taken effect. If the new one equals it, nothing is
            // scheduled and glitch_data stays untouched.
            if (value == scheduled_value) return;
            glitch = t_new;
        } else if (t_new <= glitch && t_new <= scheduled) {
            // The new value arrives no later than the pending one and simply replaces it, so there
            // is no glitch.
            glitch = t_new;
        } else if (glitch <= now) {
            // The glitch time has already passed, so it is not reported again. The same value
            // keeps the earlier time: pending at 30 and new at 40 stays at 30.
            if (value == scheduled_value && scheduled < t_new) t_new = scheduled;
        } else if (value == scheduled_value && scheduled == glitch) {
            // Same value and no glitch pending. The earlier branch has ruled out t_new <=
            // scheduled, so the scheduled time is kept.
            t_new = t_new < scheduled ? t_new : scheduled;
            glitch = t_new;
        } else {
            // A real glitch. Say now is 10, '1' is pending at 15 with glitch time 15, and '0'
            // comes with delay 8, so t_new is 18. With x_on, ON_EVENT puts 'X' at 15 and ON_DETECT
            // at 10; both then put '0' at 18.
            if (msg_on) {
                char* port = line_to_cstring(port_name);
                std::string text =
                    std::string("VitalGlitch: GLITCH Detected on port ") + port +
                    " ; Preempted Future Value := " + std_logic_char(scheduled_value) + " @ " +
                    ns_text(glitch) + "ns; Newly Scheduled Value := " + std_logic_char(value) +
                    " @ " + ns_text(t_new) + "ns;";
                free(port);
                vital_report(static_cast<int>(severity), text.c_str());
            }
            // Moved after the message, which prints the time of the preempted value.
            if (mode == ON_DETECT) glitch = now;
            if (x_on) {
                // Value 1 is 'X' in the std_logic order. Its active list is the empty one; the
                // caller's list goes with the final value.
                transaction* x = glitch_transaction(signal, glitch, 1, flags, empty_list());
                schedule_at(x);
                // The final value goes in as transport, so that inertial rejection is not run
                // against the 'X' just queued ahead of it.
                flags |= vx::TF_TRANSPORT;
            }
        }
    }
    glitch_data[16] = value;
    std::memcpy(glitch_data, &t_new, 8);
    std::memcpy(glitch_data + 8, &glitch, 8);
    schedule_at(glitch_transaction(signal, t_new, value, flags, active));
}

// ---- a new simulation ----------------------------------------------------------

void free_signal_blocks() {
    // Leaves no current record and does not clear the set's buckets, so reset_signal_state must
    // run before the next assignment.
    SignalState& s = ss();
    for (ChangedBlock* b = s.changed; b;) {
        ChangedBlock* older = b->older;
        free(b);
        b = older;
    }
    s.changed = nullptr;
    free(s.first);
    s.first = nullptr;
    s.capacity = 0;
    free_overflow();
    s.used = 0;
    current_deferred() = nullptr;
}

void reset_signal_state() {
    SignalState& s = ss();
    free_signal_blocks();
    // The buckets may still point into the records just freed, so they are cleared before new ones
    // come into use.
    std::memset(s.set, 0, sizeof s.set);
    s.changed = static_cast<ChangedBlock*>(sim_alloc(sizeof(ChangedBlock)));
    s.changed->count = 0;
    s.changed->older = nullptr;
    s.capacity = DeferredBlock::kRecords;
    s.first = allocate_records(s.capacity);
    s.used = 0;
    // Restores the rule next_deferred relies on: the current record is the one at index `used`,
    // here 0.
    current_deferred() = s.first;
}
