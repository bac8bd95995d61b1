// Values given as text scheduled on signals: one transaction per element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/loader/hierarchy.h"
#include "kernel/loader/image_header.h"
#include "kernel/values/simtype.h"
#include "kernel_scope.h"

namespace {

// Schedules `text` on the named signal the way the command layer does: no
// delay, the signal's own lists as the assignment's arguments.
void schedule(const char* name, const char* text, int flag = 1) {
    std::string buf(name);
    interface_t* n = lookup_path(buf.data(), nullptr);
    ASSERT_NE(n, nullptr) << name;
    signal_desc* d = n->desc;
    std::memset(image_header() + vx::ARG_DELAY, 0, 8);
    set_header_word(vx::ARG_ATTRIBUTE_PLACE, uint32_t(d->attribute_place));
    set_header_word(vx::ARG_SECOND_SIGNAL, uint32_t(d->second_signal));
    set_header_word(vx::ARG_EVENT_LIST, uint32_t(reinterpret_cast<uintptr_t>(d->event_list)));
    set_header_word(vx::ARG_ACTIVE_LIST, uint32_t(reinterpret_cast<uintptr_t>(d->active_list)));
    text_schedule_value(text, d, reinterpret_cast<uint8_t*>(d->value_place), flag);
}

std::vector<int> vector_bytes() {
    std::string name = "top.v";
    interface_t* v = lookup_path(name.data(), nullptr);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(v->desc->value_place);
    return std::vector<int>(p, p + 4);
}

TEST(TextSchedule, EachElementOfAVectorBecomesATransaction) {
    RunningDesign design("cycle_clock.vx");
    ASSERT_EQ(kernel().state, STATE_READY) << design.output();
    schedule("top.v", "0,1,0,0");
    EXPECT_EQ(vector_bytes(), (std::vector<int>{1, 0, 1, 1}));  // not before the run
    run_for(1);
    EXPECT_EQ(vector_bytes(), (std::vector<int>{0, 1, 0, 0}));
    schedule("top.v", "1 1 0 1");
    run_for(1);
    EXPECT_EQ(vector_bytes(), (std::vector<int>{1, 1, 0, 1}));
    // Digits run on: the first element takes the whole number.
    schedule("top.v", "101");
    run_for(1);
    EXPECT_EQ(vector_bytes(), (std::vector<int>{101, 0, 0, 0}));
}

TEST(TextSchedule, AScalarTakesTheNumberAndZeroDelayAppliesInTheNextDelta) {
    RunningDesign design("cycle_clock.vx");
    schedule("top.v(2)", "7", 0);
    run_for(0);
    EXPECT_EQ(vector_bytes()[2], 7);
}

TEST(TextSchedule, StringsAndAccessValuesCannotBeScheduled) {
    SchedulerScope scope;
    for (uint32_t kind : {vx::TK_STRING, vx::TK_ACCESS}) {
        simtype t{};
        t.kind = kind;
        signal_desc d{};
        d.type = &t;
        uint8_t value[20] = {};
        test_front_end().reset();
        EXPECT_THROW(text_schedule_value("x", &d, value, 1), FatalError);
        EXPECT_EQ(test_front_end().output, "S0001 : Internal error: text_schedule_value1.\n");
    }
}

}  // namespace
