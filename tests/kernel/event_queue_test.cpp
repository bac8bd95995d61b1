/*
 * Checks the scheduler's queue, in which each transaction is linked twice: into one list ordered
 * by time and into a chain for its target. queue_at fills in a transaction and inserts it,
 * event_list and chain_of read the two linkings back, and expect_consistent runs the queue's own
 * checks on the list and the time index. The queue is global, so every test takes a SchedulerScope
 * before it touches it. No design is loaded and no value is applied: targets serve as addresses
 * only.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "kernel/scheduler/event_queue.h"
#include "kernel_scope.h"

namespace {

uint8_t signal_a[8];
uint8_t signal_b[8];

// A queued 1-byte transaction of `value` to `target` at `time`.
transaction* queue_at(sim_time time, uint8_t* target, uint8_t value = 0,
                      transaction* after = nullptr) {
    // All fields are set before the insertion, which needs the time and the target to find the
    // places. `after` is the transaction this one follows in its target's chain.
    transaction* t = take_transaction(1);
    t->time = time;
    t->size = 1;
    t->target = target;
    // The value pointer leads into the transaction's own storage, so it must be set anew for each
    // one taken.
    t->value = t->inline_data();
    t->inline_value[0] = value;
    insert_transaction(t, after);
    return t;
}

std::vector<transaction*> event_list() {
    std::vector<transaction*> out;
    for (transaction* t = event_queue().head; t; t = t->next) out.push_back(t);
    return out;
}

std::vector<transaction*> chain_of(uint8_t* target) {
    std::vector<transaction*> out;
    // Different targets can share a chain, so entries of other targets are passed over.
    for (transaction* t = target_chain(target); t; t = t->chain_next)
        if (t->target == target) out.push_back(t);
    return out;
}

void expect_consistent() {
    // The checks report a broken queue by throwing. EXPECT lets the second one run even when the
    // first has failed.
    EXPECT_NO_THROW(check_event_list());
    EXPECT_NO_THROW(check_time_index());
}

TEST(EventQueue, OrdersByTimeAndKeepsInsertionOrderWithinATime) {
    SchedulerScope scope;
    transaction* t5a = queue_at(5, signal_a);
    transaction* t3a = queue_at(3, signal_a);
    transaction* t5b = queue_at(5, signal_a);
    transaction* t7 = queue_at(7, signal_a);
    transaction* t3b = queue_at(3, signal_a);
    EXPECT_EQ(event_list(), (std::vector<transaction*>{t3a, t3b, t5a, t5b, t7}));
    // The tail is the last transaction of the earliest time, here the second one at 3, and not the
    // end of the whole list.
    EXPECT_EQ(event_queue().earliest_tail, t3b);
    expect_consistent();

    remove_transaction(t3a);
    remove_transaction(t3b);
    EXPECT_EQ(event_queue().earliest_tail, t5b) << "the tail moves to the last of the next time";
    expect_consistent();
}

// Random insertions and removals against a model of the list: times
// scattered over a window, and times that mostly grow as simulated time
// does (each new one often later than every queued one).
// A stimulus file queues each line's elements at one time, the times
// increasing: the transactions of the latest time join it directly.
TEST(EventQueue, TransactionsOfTheLatestTimeJoinItInOrder) {
    SchedulerScope scope;
    std::vector<transaction*> order;
    for (sim_time time = 1; time <= 50; ++time)
        for (int element = 0; element < 3; ++element)
            order.push_back(queue_at(time, element % 2 ? signal_a : signal_b));
    EXPECT_EQ(event_list(), order);
    expect_consistent();
    transaction* early = queue_at(25, signal_a);
    // Times 1 to 25 with three transactions each fill the places 0 to 74, so a fourth one at 25
    // belongs at 75, behind its equals.
    order.insert(order.begin() + 75, early);
    EXPECT_EQ(event_list(), order) << "an earlier time still finds its place";
    expect_consistent();
}

TEST(EventQueue, StaysConsistentUnderRandomInsertionsAndRemovals) {
    using TimeOf = sim_time (*)(std::mt19937 & rng, int step);
    // "scattered" draws from 0 to 39, so many transactions share a time; "growing" gives step / 2
    // plus 0 to 3, so at step 100 the times are 50 to 53.
    const std::pair<const char*, TimeOf> kinds[] = {
        {"scattered", [](std::mt19937& rng, int) { return sim_time(rng() % 40); }},
        {"growing", [](std::mt19937& rng, int step) { return sim_time(step / 2 + rng() % 4); }},
    };
    for (const auto& [name, time_of] : kinds) {
        SCOPED_TRACE(name);
        SchedulerScope scope;
        // A fixed seed makes each run repeat the same steps, so a reported step number can be
        // reproduced.
        std::mt19937 rng(12345);
        std::multimap<sim_time, transaction*> model;  // equal keys keep insertion order
        std::vector<transaction*> live;
        for (int step = 0; step < 4000; ++step) {
            // About two steps in three insert, so the queue gets longer on the whole while
            // removals hit any place in it.
            if (live.empty() || rng() % 3 != 0) {
                sim_time time = time_of(rng, step);
                transaction* t = queue_at(time, (rng() & 1) ? signal_a : signal_b);
                model.emplace(time, t);
                live.push_back(t);
            } else {
                size_t i = rng() % live.size();
                // Picked from all live transactions, so the head, the tail and the middle of a
                // time are all removed at some point. It leaves both test lists before
                // remove_transaction, after which the pointer must not be used.
                transaction* t = live[i];
                live.erase(live.begin() + i);
                for (auto it = model.begin(); it != model.end(); ++it)
                    if (it->second == t) {
                        model.erase(it);
                        break;
                    }
                remove_transaction(t);
            }
            // Comparing walks the whole list, so it is done only at every fiftieth step.
            if (step % 50 == 0) {
                std::vector<transaction*> want;
                for (auto& [time, t] : model) want.push_back(t);
                ASSERT_EQ(event_list(), want) << "step " << step;
                // upper_bound of the first key is the first entry of the next time, and the one
                // before it is the last inserted at the earliest time. An empty queue has no tail.
                ASSERT_EQ(event_queue().earliest_tail,
                          model.empty()
                              ? nullptr
                              : std::prev(model.upper_bound(model.begin()->first))->second);
                ASSERT_NO_THROW(check_event_list());
                ASSERT_NO_THROW(check_time_index());
            }
        }
    }
}

TEST(EventQueue, PreemptionRemovesFromTheTimeOnAndReturnsTheLatestEarlier) {
    SchedulerScope scope;
    transaction* t10 = queue_at(10, signal_a);
    transaction* t20 = queue_at(20, signal_a, 0, t10);
    queue_at(30, signal_a, 0, t20);
    transaction* other = queue_at(25, signal_b);
    // The limit is inclusive: the transactions at 20 and 30 go, and t10 is returned as the last
    // one kept. The one at 25 stays because it has another target.
    EXPECT_EQ(preempt_transactions(signal_a, 20), t10);
    EXPECT_EQ(chain_of(signal_a), (std::vector<transaction*>{t10}));
    EXPECT_EQ(chain_of(signal_b), (std::vector<transaction*>{other}));
    // 5 is before everything left, so t10 goes too and null says that nothing earlier remains.
    EXPECT_EQ(preempt_transactions(signal_a, 5), nullptr);
    EXPECT_TRUE(chain_of(signal_a).empty());
    expect_consistent();
}

TEST(EventQueue, InertialRejectionRemovesFromTheFirstDifferentValueOn) {
    SchedulerScope scope;
    const uint8_t b = 'B';
    transaction* t10 = queue_at(10, signal_a, 'A');
    queue_at(20, signal_a, 'B', t10);
    transaction* last = chain_of(signal_a).back();
    // The chain is A at 10, B at 20. A differs from the new value B, and removal runs from there
    // to the end, so the later B goes although it is equal.
    EXPECT_EQ(reject_inertial(signal_a, &b, last), nullptr)
        << "A differs, which ends the run of kept values";
    EXPECT_TRUE(chain_of(signal_a).empty());

    // Values equal to the new one at the front of the chain stay.
    transaction* k1 = queue_at(10, signal_a, 'B');
    transaction* k2 = queue_at(20, signal_a, 'B', k1);
    // Both values equal the new one, so nothing is removed and the last kept transaction comes
    // back.
    EXPECT_EQ(reject_inertial(signal_a, &b, k2), k2);
    EXPECT_EQ(chain_of(signal_a).size(), 2u);
    expect_consistent();
}

TEST(EventQueue, InertialRejectionKeepsTransactionsOfNowAndFollowsMarkers) {
    SchedulerScope scope;
    scope.set_now(10);
    const uint8_t b = 'B';
    transaction* now = queue_at(10, signal_a, 'A');
    transaction* later = queue_at(20, signal_a, 'A', now);
    // The result is null although `now` stays in the chain, so null does not mean that the chain
    // is empty.
    EXPECT_EQ(reject_inertial(signal_a, &b, later), nullptr);
    EXPECT_EQ(chain_of(signal_a), (std::vector<transaction*>{now}))
        << "a transaction at now always stays";

    // A marker makes its own value the reference and is never removed.
    transaction* marker = queue_at(15, signal_a, 'A', now);
    marker->flags = vx::TF_MARKER;
    transaction* same = queue_at(20, signal_a, 'A', marker);
    // The new value is B, yet both later transactions stay: the marker changes the reference to
    // its own A, and `same` equals that.
    EXPECT_EQ(reject_inertial(signal_a, &b, same), same);
    EXPECT_EQ(chain_of(signal_a), (std::vector<transaction*>{now, marker, same}));
    // With the bit cleared, a later rejection treats this transaction like any other.
    EXPECT_EQ(marker->flags & vx::TF_MARKER, 0u) << "the marker bit is used once";
}

TEST(EventQueue, CancellingAChainLeavesOtherTargetsOfTheSameChain) {
    SchedulerScope scope;
    // Two targets 8192 bytes apart share a chain.
    auto* block = static_cast<uint8_t*>(std::calloc(2, 8192));
    uint8_t* x = block;
    uint8_t* y = block + 8192;
    // Compares the addresses of the chain heads. If the two targets had separate chains, the rest
    // of the test would show nothing.
    ASSERT_EQ(&target_chain(x), &target_chain(y));
    transaction* tx1 = queue_at(5, x);
    transaction* ty = queue_at(6, y);
    queue_at(7, x, 0, tx1);
    cancel_target_chain(target_chain(x), x);
    EXPECT_TRUE(chain_of(x).empty());
    EXPECT_EQ(chain_of(y), (std::vector<transaction*>{ty}));
    EXPECT_EQ(event_list(), (std::vector<transaction*>{ty}));
    expect_consistent();
    // `ty` still points into the block, so the queue is emptied before the memory is freed.
    clear_event_queue();
    std::free(block);
}

TEST(EventQueue, LargeValuesLiveInTheirOwnAllocation) {
    SchedulerScope scope;
    uint32_t before = kernel().runtime.allocated_bytes;
    transaction* t = take_transaction(8);
    // A transaction with an 8-byte value adds 84 bytes to the kernel's count as soon as it is
    // taken.
    EXPECT_EQ(kernel().runtime.allocated_bytes - before, 84u);
    for (int i = 0; i < 8; ++i) t->inline_data()[i] = uint8_t(i + 1);
    t->size = 8;
    t->target = signal_a;
    t->time = 3;
    t->value = t->inline_data();
    insert_transaction(t, nullptr);
    // The eighth byte is still readable through the queue, so the value was not cut to a smaller
    // inline size.
    EXPECT_EQ(event_queue().head->inline_data()[7], 8);
    remove_transaction(t);  // freed, not pooled
    EXPECT_EQ(event_queue().head, nullptr);
}

}  // namespace
