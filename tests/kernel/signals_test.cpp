/*
 * Checks how signal assignments turn into new values, flags and scheduled continuations. A
 * zero-delay assignment fills the current deferred record and takes effect when the records are
 * applied, while a delayed one becomes a transaction in the event queue. Applying either marks the
 * signal active, adds an event if it changed, and schedules the matching lists. The flags stay set
 * until clear_changed_signals, so tests call it between deltas and before their local signals go
 * away. The last tests cover glitch reports and deposited values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kernel/scheduler/event_queue.h"
#include "kernel/services.h"
#include "kernel/scheduler/signals.h"
#include "kernel_scope.h"

namespace {

// A bit signal: its value and, after it, its flag byte.
struct Bit {
    uint8_t value = 0;
    uint8_t flags = 0;
};

// The two lists hold different continuations, so scheduled() shows which of them ran: 0x1000 for
// activity, 0x2000 for an event. A zero word ends each.
uint32_t active_list[] = {0x1000, 0};
uint32_t* no_entries() { return kernel().hierarchy.empty_list; }
uint32_t event_list[] = {0x2000, 0};

std::vector<uint32_t> scheduled() {
    std::vector<uint32_t> out;
    for (run_entry* e = kernel().processes.schedule; e; e = e->next) out.push_back(e->continuation);
    return out;
}

// The bits from 16 up give the attribute kind, so 0x10000 is kind 1, whose record is the flag byte
// alone. The active list is not part of the record; it is passed to defer_assignment or
// assign_now.
void fill_record(deferred_assignment* r, Bit& s, uint8_t value,
                 uint32_t flags = vx::TF_ZERO_DELAY | 0x10000) {
    r->flags = flags;
    r->size = 1;
    r->target = &s.value;
    r->flag_place = &s.flags;
    r->attribute_place = kNoneAddress;
    r->second_signal = kNoneAddress;
    r->inline_value[0] = value;
    r->event_list = event_list;
}

// Builds a one-byte transaction without queueing it. A test that applies it directly gives it back
// itself.
transaction* prepared(Bit& s, uint8_t value, sim_time time, uint32_t flags = 0x10000) {
    transaction* t = take_transaction(1);
    t->time = time;
    t->flags = flags;
    // A null transaction carries no value, so its size is 0.
    t->size = (flags & vx::TF_NULL) ? 0 : 1;
    t->target = &s.value;
    t->flag_place = &s.flags;
    t->attribute_place = kNoneAddress;
    t->second_signal = kNoneAddress;
    t->event_list = event_list;
    t->active_list = active_list;
    t->inline_value[0] = value;
    // The value pointer leads into the transaction's own storage, so it is valid only as long as
    // the transaction is.
    t->value = t->inline_data();
    return t;
}

TEST(SignalAssignment, OnlyTheLastZeroDelayAssignmentOfADeltaIsApplied) {
    SchedulerScope scope;
    Bit s;
    for (uint8_t v : {1, 2, 3}) {
        // current_deferred is asked again on each pass, since deferring can move on to another
        // record.
        fill_record(current_deferred(), s, v);
        defer_assignment(active_list);
    }
    EXPECT_EQ(kernel().signals.used, 1u) << "one record per target and delta";
    EXPECT_EQ(scheduled(), std::vector<uint32_t>{0x1000}) << "the active list runs once";
    clear_schedule_set();
    apply_deferred_assignments();
    EXPECT_EQ(s.value, 3);
    EXPECT_EQ(s.flags, vx::SB_ACTIVE | vx::SB_EVENT);
    // Only the event list is left: 0 became 3, which is a change.
    EXPECT_EQ(scheduled(), std::vector<uint32_t>{0x2000});
    EXPECT_EQ(kernel().signals.used, 0u);
    clear_changed_signals();
    EXPECT_EQ(s.flags, 0);
}

TEST(SignalAssignment, AZeroDelayAssignmentCancelsProjectedTransactions) {
    SchedulerScope scope;
    Bit s;
    schedule_transaction(prepared(s, 1, 10000000));
    ASSERT_NE(event_queue().head, nullptr);
    fill_record(current_deferred(), s, 1);
    // The queued transaction goes as soon as the assignment is deferred, before any record is
    // applied.
    defer_assignment(no_entries());
    EXPECT_EQ(event_queue().head, nullptr);
}

TEST(SignalAssignment, DelayedAssignmentsBecomeTransactionsAfterNow) {
    SchedulerScope scope;
    scope.set_now(7);
    Bit s;
    uint8_t* header = image_header();
    sim_time delay = 10;
    // signal_assignment takes the delay, the places and the lists from the image header, so they
    // must be stored there before the call. The delay is a 64-bit time, hence the 8 bytes.
    std::memcpy(header + vx::ARG_DELAY, &delay, 8);
    set_header_word(vx::ARG_ATTRIBUTE_PLACE, ~0u);
    set_header_word(vx::ARG_SECOND_SIGNAL, ~0u);
    set_header_word(vx::ARG_EVENT_LIST, 0);
    set_header_word(vx::ARG_ACTIVE_LIST, 0);
    const uint8_t one = 1;
    signal_assignment(0x10000, 1, &s.value, &s.flags, &one);
    transaction* t = event_queue().head;
    ASSERT_NE(t, nullptr);
    // The time is now plus the delay: 7 + 10 = 17.
    EXPECT_EQ(t->time, 17u);
    EXPECT_EQ(t->value[0], 1);
    EXPECT_EQ(t->attribute_place, kNoneAddress);
}

TEST(SignalAssignment, TheCurrentValueMakesTheSignalActiveWithoutAnEvent) {
    SchedulerScope scope;
    // Attribute kind 5: the flag byte, then the last value at 1.
    uint8_t record[8] = {};
    Bit s{7, 0};
    transaction* t = prepared(s, 7, 0, 5 << 16);
    // For kind 5 the flag place leads to the whole attribute record, not just to a single flag
    // byte.
    t->flag_place = record;
    // 99 is a marker that must be overwritten although the signal keeps its value 7.
    record[1] = 99;
    apply_transaction(t);
    EXPECT_EQ(record[0], vx::SB_ACTIVE);
    EXPECT_EQ(record[1], 7) << "the last value is copied on every application";
    EXPECT_EQ(scheduled(), std::vector<uint32_t>{0x1000}) << "only the active list";
    give_transaction(t);
}

TEST(SignalAssignment, NullAndConnectingTransactionsFollowTheConnectedBit) {
    SchedulerScope scope;
    Bit s{1, 0};
    transaction* t = prepared(s, 0, 0, 0x10000 | vx::TF_NULL);
    apply_transaction(t);
    EXPECT_EQ(s.flags, vx::SB_ACTIVE)
        << "a null transaction on a disconnected signal changes nothing";
    EXPECT_EQ(s.value, 1);
    clear_changed_signals();

    // Applying does not use the transaction up, so the same one now meets a connected signal.
    // SB_CONNECTED is gone afterwards, and losing it counts as an event.
    s.flags = vx::SB_CONNECTED;
    apply_transaction(t);
    EXPECT_EQ(s.flags, vx::SB_ACTIVE | vx::SB_EVENT) << "disconnecting is an event";
    give_transaction(t);
    clear_changed_signals();

    // The value 1 equals the current one, so the event comes from the connection alone.
    transaction* c = prepared(s, 1, 0, 0x10000 | vx::TF_CONNECTING);
    apply_transaction(c);
    EXPECT_EQ(s.flags, vx::SB_ACTIVE | vx::SB_EVENT | vx::SB_CONNECTED)
        << "connecting with the current value is a change";
    give_transaction(c);
}

TEST(SignalAssignment, RepeatingStimuliScheduleThemselvesAgain) {
    SchedulerScope scope;
    scope.set_now(10);
    Bit s;
    transaction* t = prepared(s, 1, 10, vx::TF_TRANSPORT | vx::TF_REPEAT);
    t->repeat = 5;
    insert_transaction(t, nullptr);
    apply_transaction(t);
    // With the applied transaction removed, the head is its successor, due at 10 + 5 = 15 with the
    // same value.
    remove_transaction(t);
    transaction* again = event_queue().head;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->time, 15u);
    EXPECT_EQ(again->value[0], 1);
    EXPECT_EQ(again->next, nullptr);
}

TEST(SignalAssignment, AttributeRecordsByKind) {
    SchedulerScope scope;
    scope.set_now(1234);
    uint32_t old = 0xabcd;
    // Kind 7 holds the flag byte at 0, the active time at 4, the event time at 12 and the last
    // value at 20. The times are copied out with memcpy because a byte array does not promise
    // their alignment.
    uint8_t r7[24] = {};
    record_signal_attributes(7, r7, true, reinterpret_cast<uint8_t*>(&old), 4);
    sim_time active, event;
    std::memcpy(&active, r7 + 4, 8);
    std::memcpy(&event, r7 + 12, 8);
    EXPECT_EQ(r7[0], vx::SB_ACTIVE | vx::SB_EVENT);
    EXPECT_EQ(active, 1234u);
    EXPECT_EQ(event, 1234u);
    // The low byte of 0xabcd comes first in little-endian memory.
    EXPECT_EQ(r7[20], 0xcd);

    // Kind 2 has no flag byte: the active time is at 0 and the event time at 8.
    uint8_t r2[16] = {};
    record_signal_attributes(2, r2, false, nullptr, 0);
    std::memcpy(&active, r2, 8);
    std::memcpy(&event, r2 + 8, 8);
    EXPECT_EQ(active, 1234u);
    EXPECT_EQ(event, 0u) << "no event without a change";

    uint8_t r5[8] = {};
    record_signal_attributes(5, r5, false, reinterpret_cast<uint8_t*>(&old), 4);
    EXPECT_EQ(r5[4], 0xcd) << "values of 2 bytes or more go at 4";
    // Clearing writes to the flag bytes that were recorded, so it must run while these local
    // arrays still exist.
    clear_changed_signals();
}

TEST(SignalAssignment, TheChangedSignalStackKeepsOneEmptyBlock) {
    SchedulerScope scope;
    // 600 flag bytes are more than one block of the stack holds, as the older block below shows.
    std::vector<uint8_t> flags(600);
    for (uint8_t& f : flags) record_signal_attributes(1, &f, true, nullptr, 0);
    ASSERT_NE(kernel().signals.changed->older, nullptr);
    clear_changed_signals();
    for (uint8_t f : flags) ASSERT_EQ(f, 0);
    EXPECT_EQ(kernel().signals.changed->older, nullptr);
    EXPECT_EQ(kernel().signals.changed->count, 0u);
}

TEST(SignalAssignment, ADeltaOfThousandsOfDeferredAssignmentsAppliesThemAll) {
    SchedulerScope scope;
    std::vector<Bit> signals(3000);
    for (Bit& s : signals) {
        fill_record(current_deferred(), s, 1);
        defer_assignment(no_entries());
    }
    EXPECT_EQ(kernel().signals.used, 3000u);
    apply_deferred_assignments();
    for (const Bit& s : signals) ASSERT_EQ(s.value, 1);
    // Applying rewinds to the first record, so the next delta starts filling from there.
    EXPECT_EQ(current_deferred(), kernel().signals.first);
    clear_changed_signals();
}

// Record counts at and across the ends of the first chunk and of several
// overflow blocks; the second delta runs on the chunk grown by the first.
TEST(SignalAssignment, DeferredAssignmentsOfEveryBlockApplyInBothDeltas) {
    const uint32_t block = DeferredBlock::kRecords;
    for (uint32_t count : {block - 1, block, block + 1, 3 * block + 7}) {
        SchedulerScope scope;
        std::vector<Bit> signals(count);
        // The signals start at 0, so writing 1 and then 0 changes each of them in both deltas, and
        // a skipped record would leave the wrong value.
        for (uint8_t value : {1, 0}) {
            for (Bit& s : signals) {
                fill_record(current_deferred(), s, value);
                defer_assignment(no_entries());
            }
            ASSERT_EQ(kernel().signals.used, count);
            apply_deferred_assignments();
            for (uint32_t i = 0; i < count; ++i)
                ASSERT_EQ(signals[i].value, value) << count << " records, signal " << i;
            EXPECT_EQ(current_deferred(), kernel().signals.first);
            clear_changed_signals();
        }
    }
}

TEST(SignalAssignment, ImmediateAssignmentsApplyAtOnce) {
    SchedulerScope scope;
    Bit s{1, 0};
    schedule_transaction(prepared(s, 0, 50));
    deferred_assignment* r = current_deferred();
    // The flags lack TF_ZERO_DELAY. The value 1 is also the current one, so the signal becomes
    // active without an event.
    fill_record(r, s, 1, 0x10000);
    assign_now(active_list);
    EXPECT_EQ(current_deferred(), r) << "the record stays current";
    EXPECT_EQ(s.flags, vx::SB_ACTIVE);
    EXPECT_EQ(event_queue().head, nullptr) << "projected transactions are cancelled";
    EXPECT_EQ(scheduled(), std::vector<uint32_t>{0x1000});
    clear_changed_signals();
}

}  // namespace

namespace {

// VitalGlitch on port q of a std_logic signal at now: the pending value
// `preempted` is due at 20 ns with the glitch time 15 ns, and `value`
// comes after 12 ns, with messages on, severity warning.
void glitch_on_detect(Bit& s, uint8_t (&glitch)[17], uint8_t preempted, uint32_t value,
                      uint32_t x_on) {
    auto word = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
    uint32_t record[7] = {
        word(&s.value), word(&s.value), word(&s.flags), ~0u, ~0u, word(active_list), 1};
    // Times are in femtoseconds, so 20000000 is 20 ns.
    sim_time scheduled = 20000000, glitch_time = 15000000;
    // The glitch data is packed into 17 bytes: the due time, the glitch time, then the pending
    // value.
    std::memcpy(glitch, &scheduled, 8);
    std::memcpy(glitch + 8, &glitch_time, 8);
    glitch[16] = preempted;
    std::string port = "q";
    uint32_t name[5] = {word(port.data()), 1, 1, 1, 1};
    const sim_time delay = 12000000;
    VitalGlitch(record, glitch, name, value, &delay, 0, x_on, 1, 1);
}

TEST(SignalAssignment, AGlitchIsReportedAndMarkedWithX) {
    SchedulerScope scope;
    scope.set_now(10000000);
    Bit s{2, 0};  // std_logic '0'
    uint8_t glitch[17] = {};
    // This is the pending '0' that the glitch must remove from the queue.
    schedule_transaction(prepared(s, 2, 10000000));
    glitch_on_detect(s, glitch, 2, 3, 1);
    EXPECT_EQ(test_front_end().output,
              "Report warning: VitalGlitch: GLITCH Detected on port q ; Preempted Future Value := "
              "0 @ 15ns; "
              "Newly Scheduled Value := 1 @ 22ns;\n");
    transaction* x = event_queue().head;
    ASSERT_NE(x, nullptr);
    // 'X' starts at the glitch time, 15 ns, and the new '1' follows at 10 + 12 = 22 ns.
    EXPECT_EQ(x->time, 15000000u);
    EXPECT_EQ(x->value[0], 1) << "'X'";
    ASSERT_NE(x->next, nullptr);
    EXPECT_EQ(x->next->time, 22000000u);
    EXPECT_EQ(x->next->value[0], 3);
    EXPECT_TRUE(x->next->flags & vx::TF_TRANSPORT);
    EXPECT_EQ(x->next->next, nullptr) << "the pending '0' is preempted";
    sim_time due;
    // The glitch data now describes the new value, ready for the next call.
    std::memcpy(&due, glitch, 8);
    EXPECT_EQ(due, 22000000u);
    EXPECT_EQ(glitch[16], 3);
}

// Values beyond the nine std_logic characters print as 'X'.
TEST(SignalAssignment, GlitchValuesBeyondStdLogicPrintAsX) {
    SchedulerScope scope;
    scope.set_now(10000000);
    Bit s{2, 0};
    uint8_t glitch[17] = {};
    // 12 and 200 lie outside the nine values, and x_on is 0 here.
    glitch_on_detect(s, glitch, 12, 200, 0);
    EXPECT_EQ(test_front_end().output,
              "Report warning: VitalGlitch: GLITCH Detected on port q ; Preempted Future Value := "
              "X @ 15ns; "
              "Newly Scheduled Value := X @ 22ns;\n");
    // Drops whatever is queued for the local signal before it goes out of scope.
    clear_event_queue();
}

TEST(SignalAssignment, DepositedValuesApplyInTheNextDelta) {
    SchedulerScope scope;
    uint8_t place[12] = {};  // a 4-byte value, its flag byte at 8
    interface_t* node = new_signal(place, kernel().hierarchy.empty_list, active_list);
    deposit_value(node, 0x01020304);
    // The active list is scheduled by the deposit itself, while the value reaches its place only
    // when the deferred records are applied.
    EXPECT_EQ(scheduled(), std::vector<uint32_t>{0x1000});
    apply_deferred_assignments();
    uint32_t v;
    std::memcpy(&v, place, 4);
    EXPECT_EQ(v, 0x01020304u);
    clear_changed_signals();
    // The descriptor is a separate allocation reached through the node, so it is freed first.
    free(node->desc);
    free(node);
}

}  // namespace
