/*
 * Runs a simulated design and checks the records that follow chosen nodes. Each test loads the
 * design through WatchedDesign, adds records for named nodes, schedules new values, lets simulated
 * time pass and then reads the records back from the kernel by index. That record list is shared
 * kernel state, so it has to be emptied between tests, or index 0 would no longer be the first
 * record a test adds.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/commands/signal_api.h"
#include "kernel/commands/watch_records.h"
#include "kernel_scope.h"
#include "test_front_end.h"

namespace {

// The design with its watch and trace records freed at the end.
class WatchedDesign : public RunningDesign {
public:
    WatchedDesign() : RunningDesign("tcl_design.vx") {}
    // Runs before the base class destructor, so the records go while the design they follow still
    // exists. One test frees the records itself, so this call also meets an empty list.
    ~WatchedDesign() { free_kwatches(); }
};

// The index is the order of adding. at() throws past the end, so a lost record fails the test.
// Fetch the record again after a removal or a restart, since a reference taken before may belong
// to a record that is gone.
const kwatch& record(size_t i) { return *kernel().watches.records.at(i); }

// Gives "time:value " per entry, with a space after the last one too. Only the first byte of a
// value is shown, which is enough for the clock and for the small numbers used here.
std::string history_text(const kwatch& w) {
    std::string out;
    for (size_t i = 0; i < w.history.times.size(); ++i)
        out +=
            std::to_string(w.history.times[i]) + ":" + std::to_string(w.history.value(i)[0]) + " ";
    return out;
}

TEST(WatchRecords, ATraceKeepsEveryChangeAndAWatchTheLast) {
    WatchedDesign d;
    // The second argument picks the kind: 0 makes a trace, 1 a watch. Both follow the same node,
    // so the two histories differ only by kind.
    add_kwatch(node_named("top.clk"), 0);
    add_kwatch(node_named("top.clk"), 1);
    // The clock changes at 5000000 and 10000000, so the run has to include the events at its very
    // end for the last entry to appear.
    run_for(10000000);
    EXPECT_EQ(history_text(record(0)), "0:0 5000000:1 10000000:0 ");
    EXPECT_EQ(history_text(record(1)), "10000000:0 ");
    EXPECT_TRUE(record(0).flags & KW_TRACE);
    EXPECT_FALSE(record(1).flags & KW_TRACE);
    EXPECT_EQ(record(0).name, "top.clk");
}

TEST(WatchRecords, TheSameValueAgainAddsNoEntry) {
    WatchedDesign d;
    add_kwatch(node_named("top.n"), 0);
    // This value at time 0 adds no entry of its own. The 7 is scheduled once the first run has
    // reached 1000000, which makes it the second entry, with that time.
    schedule_signal_text(node_named("top.n"), "42");
    run_for(1000000);
    schedule_signal_text(node_named("top.n"), "7");
    run_for(1000000);
    ASSERT_EQ(record(0).history.times.size(), 2u);
    EXPECT_EQ(record(0).history.times[1], 1000000u);
    EXPECT_EQ(record(0).history.value(1)[0], 7);
}

TEST(WatchRecords, RemovingAWatchLeavesATraceOfTheSameName) {
    WatchedDesign d;
    add_kwatch(node_named("top.b"), 0);
    // Removal goes by name and kind together: asking for the watch finds none, and the trace
    // stays.
    remove_kwatch("top.b", 1);
    EXPECT_EQ(kernel().watches.records.size(), 1u);
    remove_kwatch("top.b", 0);
    EXPECT_TRUE(kernel().watches.records.empty());
    EXPECT_TRUE(kernel().watches.by_place.empty());
}

TEST(WatchRecords, AHexNodeFollowsItsVectorAsANumber) {
    WatchedDesign d;
    interface_t* hex = nullptr;
    // Looks through the children of the vector for the one flagged as hex; its record takes the
    // name of the vector, not one of its own.
    for (interface_t* c = node_named("top.v")->children; c; c = c->next)
        if (c->desc->flags & SIG_HEX) hex = c;
    ASSERT_NE(hex, nullptr);
    add_kwatch(hex, 0);
    EXPECT_EQ(record(0).name, "top.v");
    EXPECT_EQ(kwatch_name(hex), "top.v");
    uint32_t v;
    std::memcpy(&v, record(0).current.data(), 4);
    EXPECT_EQ(v, 161u);
    run_for(1000000);
    // The leftmost element is the highest bit, so this text is 2 + 1 = 3. Coming from 161, binary
    // 10100001, three bits change at the same moment, yet the history grows by one entry only.
    schedule_signal_text(node_named("top.v"), "0 0 0 0 0 0 1 1");
    run_for(1000000);
    std::memcpy(&v, record(0).current.data(), 4);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(record(0).history.times.size(), 2u);
}

TEST(WatchRecords, AChangeOfOneElementUpdatesTheVectorsRecord) {
    WatchedDesign d;
    add_kwatch(node_named("top.iv"), 0);
    run_for(1000000);
    schedule_signal_text(node_named("top.iv(2)"), "9");
    run_for(1000000);
    ASSERT_EQ(record(0).history.times.size(), 2u);
    int32_t third;
    // Each element takes 4 bytes and indices start at 0, so element 2 lies at offset 8. The entry
    // holds the whole vector, not just the changed element.
    std::memcpy(&third, record(0).history.value(1) + 8, 4);
    EXPECT_EQ(third, 9);
}

TEST(WatchRecords, ChangesAtTimeZeroRefreshTheFirstEntry) {
    WatchedDesign d;
    add_kwatch(node_named("top.n"), 0);
    schedule_signal_text(node_named("top.n"), "5");
    run_for(1000000);
    EXPECT_EQ(history_text(record(0)), "0:5 ");
}

TEST(WatchRecords, RestartMakesEveryRecordAgain) {
    WatchedDesign d;
    add_kwatch(node_named("top.clk"), 0);
    run_for(10000000);
    restart_kwatches();
    ASSERT_EQ(kernel().watches.records.size(), 1u);
    // The new record starts from the current time and value; the entries for 0 and 5000000 are not
    // carried over.
    EXPECT_EQ(history_text(record(0)), "10000000:0 ");
}

// The front end hears of every record made and of every one that goes,
// also when a restart makes them again.
TEST(WatchRecords, TheFrontEndSeesRecordsComeAndGo) {
    WatchedDesign d;
    auto& shown = test_front_end().displayed;
    shown.clear();
    add_kwatch(node_named("top.clk"), 0);
    add_kwatch(node_named("top.b"), 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, &record(0).history);
    EXPECT_EQ(shown[1].second, "top.b");
    remove_kwatch("top.clk", 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, "top.b");
    restart_kwatches();
    ASSERT_EQ(shown.size(), 1u);
    // The front end holds the address of a history, so after a restart it must have been given the
    // address in the new record.
    EXPECT_EQ(shown[0].first, &record(0).history);
    free_kwatches();
    EXPECT_TRUE(shown.empty());
}

TEST(HandleTypes, EquivalentTypesAreAcceptedForLiveNodesOnly) {
    WatchedDesign d;
    register_handle_type("_interface_t", "_interface_s");
    interface_t* n = node_named("top.clk");
    std::string handle = make_handle_string(n, kInterfaceHandle);
    void* p = nullptr;
    std::string rejected;
    EXPECT_TRUE(get_handle_pointer(handle.c_str(), kInterfaceHandle, &p, &rejected));
    EXPECT_EQ(p, n);
    // Swaps the closing "t_p" for "s_p", which names the other type registered as equivalent
    // above; the address part stays the same.
    std::string other = handle.substr(0, handle.size() - 3) + "s_p";
    EXPECT_TRUE(get_handle_pointer(other.c_str(), kInterfaceHandle, &p, &rejected)) << other;
    // The form and type are right, but no live node has this address. Here the whole handle is
    // reported as rejected, while a wrong type reports only the type part.
    EXPECT_FALSE(get_handle_pointer("_10_interface_t_p", kInterfaceHandle, &p, &rejected));
    EXPECT_EQ(rejected, "_10_interface_t_p");
    EXPECT_FALSE(get_handle_pointer(handle.c_str(), kCallbackHandle, &p, &rejected));
    EXPECT_EQ(rejected, "_interface_t_p");
    EXPECT_TRUE(get_handle_pointer("NULL", kInterfaceHandle, &p, &rejected));
    EXPECT_EQ(p, nullptr);
}

}  // namespace
