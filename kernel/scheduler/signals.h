// Signal assignment: transactions, zero-delay (deferred) assignments,
// immediate assignments, applying a value to a signal with its attribute
// record, and the changed-signal stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/sim_time.h"
#include "kernel/vx_abi.h"

struct transaction;
struct interface_t;

// A zero-delay assignment of a value of up to 4 bytes; compiled code fills
// the current record (import 2) in place (vx::DeferredField).
struct deferred_assignment {
    uint32_t flags;  // vx::TransactionFlag
    uint32_t size;   // 0 for a null assignment
    uint8_t* target;
    uint8_t* flag_place;
    uint8_t* attribute_place;  // kNoneAddress for none
    uint8_t* second_signal;    // kNoneAddress for none
    uint8_t* value;            // the inline value once deferred
    uint8_t inline_value[4];
    uint32_t* event_list;
    deferred_assignment* set_link;
};

static_assert(sizeof(deferred_assignment) == vx::DEFER_SIZE);
static_assert(offsetof(deferred_assignment, flags) == vx::DEFER_FLAGS);
static_assert(offsetof(deferred_assignment, size) == vx::DEFER_VALUE_SIZE);
static_assert(offsetof(deferred_assignment, target) == vx::DEFER_TARGET);
static_assert(offsetof(deferred_assignment, flag_place) == vx::DEFER_FLAG_PLACE);
static_assert(offsetof(deferred_assignment, attribute_place) == vx::DEFER_ATTRIBUTE_PLACE);
static_assert(offsetof(deferred_assignment, second_signal) == vx::DEFER_SECOND_SIGNAL);
static_assert(offsetof(deferred_assignment, value) == vx::DEFER_VALUE);
static_assert(offsetof(deferred_assignment, inline_value) == vx::DEFER_INLINE_VALUE);
static_assert(offsetof(deferred_assignment, event_list) == vx::DEFER_EVENT_LIST);
static_assert(offsetof(deferred_assignment, set_link) == vx::DEFER_SET_LINK);

// A block of the changed-signal stack: flag-byte places whose active and
// event bits are cleared at the start of the next delta.
struct ChangedBlock {
    static constexpr uint32_t kPlaces = 256;
    uint8_t* places[kPlaces];
    uint32_t count;
    ChangedBlock* older;
};

struct DeferredBlock {
    static constexpr uint32_t kRecords = 2048;
    deferred_assignment records[kRecords];
    DeferredBlock* next;
};

struct SignalState {
    static constexpr unsigned kSetBits = 13;
    static constexpr uint32_t kSetBuckets = 1u << kSetBits;  // keyed by the target (address_bucket)
    ChangedBlock* changed = nullptr;
    // The records of one delta: a first chunk, then overflow blocks.
    deferred_assignment* first = nullptr;
    uint32_t capacity = 0;  // records of the first chunk
    DeferredBlock* overflow = nullptr;
    DeferredBlock* overflow_last = nullptr;
    uint32_t used = 0;  // records made in this delta
    deferred_assignment* set[kSetBuckets] = {};
};

deferred_assignment*& current_deferred();

// Every transaction, deferred record and changed-signal block made anew
// (a new simulation); `free_signal_blocks` only frees them.
void reset_signal_state();
void free_signal_blocks();

void apply_transaction(transaction* t);
void apply_deferred_assignments();
void clear_changed_signals();
void record_signal_attributes(uint32_t kind, uint8_t* place, bool changed, const uint8_t* old_value,
                              uint32_t size);
// The deferred records of the delta in the order they were made.
void for_each_deferred(void (*f)(deferred_assignment* record));
// Takes the record's target out of the set of the delta's targets.
void forget_deferred_target(const deferred_assignment* record);
// Empties the record array as at the end of a delta.
void end_deferred_delta();

void schedule_real_delay_value(interface_t* node, uint32_t value, double delay);
void deposit_value(interface_t* node, uint32_t value);
