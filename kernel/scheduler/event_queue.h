// The event queue: transactions (projected signal changes) in one list in
// time order, a binary tree indexing its distinct times, and per-target
// chains through which a driver's transactions are preempted and cancelled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/scheduler/record_pools.h"
#include "kernel/sim_time.h"
#include "kernel/vx_abi.h"

struct time_node;

// One projected signal change; compiled code prepares these (import 16), so
// the layout is fixed (vx::TransactionField).
struct transaction {
    sim_time time;    // absolute; relative while being prepared
    sim_time repeat;  // period of a repeating stimulus, else 0
    uint32_t spare;
    uint32_t flags;            // vx::TransactionFlag
    uint32_t size;             // value bytes; 0 for a null transaction
    uint8_t* value;            // the inline value once scheduled
    uint8_t* target;           // the signal's value place
    uint8_t* flag_place;       // the signal's flag byte / attribute record
    uint8_t* attribute_place;  // kNoneAddress for none
    uint8_t* second_signal;    // kNoneAddress for none
    uint32_t* event_list;      // continuations scheduled on a change
    uint32_t* active_list;     // continuations scheduled on every application
    transaction* prev;         // event list
    transaction* next;
    transaction* chain_prev;  // target chain
    transaction* chain_next;
    time_node* node;          // set on the last transaction of its time
    uint8_t inline_value[4];  // continues past the record for larger values

    uint8_t* inline_data() { return reinterpret_cast<uint8_t*>(this) + vx::TRANS_INLINE_VALUE; }
};

static_assert(sizeof(transaction) == vx::TRANS_SIZE);
static_assert(offsetof(transaction, time) == vx::TRANS_TIME);
static_assert(offsetof(transaction, repeat) == vx::TRANS_REPEAT);
static_assert(offsetof(transaction, spare) == vx::TRANS_SPARE);
static_assert(offsetof(transaction, flags) == vx::TRANS_FLAGS);
static_assert(offsetof(transaction, size) == vx::TRANS_VALUE_SIZE);
static_assert(offsetof(transaction, value) == vx::TRANS_VALUE);
static_assert(offsetof(transaction, target) == vx::TRANS_TARGET);
static_assert(offsetof(transaction, flag_place) == vx::TRANS_FLAG_PLACE);
static_assert(offsetof(transaction, attribute_place) == vx::TRANS_ATTRIBUTE_PLACE);
static_assert(offsetof(transaction, second_signal) == vx::TRANS_SECOND_SIGNAL);
static_assert(offsetof(transaction, event_list) == vx::TRANS_EVENT_LIST);
static_assert(offsetof(transaction, active_list) == vx::TRANS_ACTIVE_LIST);
static_assert(offsetof(transaction, prev) == vx::TRANS_PREV);
static_assert(offsetof(transaction, next) == vx::TRANS_NEXT);
static_assert(offsetof(transaction, chain_prev) == vx::TRANS_CHAIN_PREV);
static_assert(offsetof(transaction, chain_next) == vx::TRANS_CHAIN_NEXT);
static_assert(offsetof(transaction, node) == vx::TRANS_TIME_NODE);
static_assert(offsetof(transaction, inline_value) == vx::TRANS_INLINE_VALUE);

// "No place": the -1 of attribute places and second signals.
inline uint8_t* const kNoneAddress = reinterpret_cast<uint8_t*>(~uintptr_t(0));

// One distinct time of the queue.
struct time_node {
    sim_time time;
    transaction* last;  // the last transaction of this time
    time_node* parent;
    time_node* left;   // earlier times
    time_node* right;  // later times (also links the free list)
};

struct EventQueueState {
    static constexpr uint32_t kChains = 8192;  // keyed by the target's low 13 bits
    transaction* head = nullptr;               // the event list
    transaction* earliest_tail = nullptr;      // last transaction of the earliest time
    time_node* root = nullptr;                 // the time index
    time_node* latest = nullptr;               // its node of the latest time
    transaction* chains[kChains] = {};
    RecordPool<transaction, 1000, &transaction::next> transactions;
    RecordPool<time_node, 1000, &time_node::right> nodes;
};

int compare_time(sim_time a, sim_time b);
// a += b, carrying from the low into the high word (wraps).
void time_add(sim_time* a, const sim_time* b);
// a + b, the end of time when the sum does not fit.
inline sim_time time_sum(sim_time a, sim_time b) {
    sim_time s = a + b;
    return s < a ? ~sim_time(0) : s;
}

EventQueueState& event_queue();

inline transaction*& target_chain(const uint8_t* target) {
    return event_queue()
        .chains[reinterpret_cast<uintptr_t>(target) & (EventQueueState::kChains - 1)];
}

// A record for a value of `size` bytes: pooled up to 4 bytes, else allocated.
transaction* take_transaction(uint32_t size);
void give_transaction(transaction* t);
void insert_transaction(transaction* t, transaction* after);
// Takes a queued transaction out of the list, the index and its chain and
// gives it back.
void remove_transaction(transaction* t);
void cancel_target_chain(transaction* first, const uint8_t* target);
transaction* preempt_transactions(const uint8_t* target, sim_time time);
transaction* reject_inertial(const uint8_t* target, const uint8_t* value, transaction* last);
void remove_time_node(transaction* t);
// Empties the queue, giving every transaction and node back.
void clear_event_queue();

// Consistency checks of the list and the index (tests and diagnostics):
// "Internal error" / "Internal Error" through fatal_error.
void check_event_list();
void check_time_index();
