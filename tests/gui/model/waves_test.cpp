// Value texts, time scales, the configuration and waveform texts and the
// browser model of the waveform windows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/model/waves/browser_model.h"
#include "gui/model/waves/time_scale.h"
#include "gui/model/waves/trace_entry.h"
#include "kernel/loader/hierarchy.h"

namespace {

// A std_logic_vector entry over one-byte elements given as characters.
trace_entry std_logic_vector_entry(size_t count) {
    trace_entry e;
    e.flags = TF_VECTOR | TF_ONE_BYTE;
    e.kind = DK_ENUM;
    e.literals = std_logic_literals();
    e.element_count = uint32_t(count);
    // Comes after the other fields are set, since it can revise them: the Scalars test sees it
    // turn DK_ENUM into DK_LOGIC.
    finish_trace_entry(e);
    return e;
}

std::vector<uint8_t> std_logic_value(const std::string& chars) {
    // A character's place in this string is its stored code: 'U' is 0, '1' is 3 and '-' is 8.
    // Characters outside it have no code, so cases must keep to these nine.
    const std::string order = "UX01ZWLH-";
    std::vector<uint8_t> v;
    for (char c : chars) v.push_back(uint8_t(order.find(c)));
    return v;
}

struct VectorCase {
    std::string elements;
    std::string text;
};

class VectorTexts : public testing::TestWithParam<VectorCase> {};

TEST_P(VectorTexts, DigestOrFullText) {
    const std::vector<uint8_t> v = std_logic_value(GetParam().elements);
    trace_entry e = std_logic_vector_entry(v.size());
    EXPECT_EQ(value_text(e, v.data()), GetParam().text);
}

// Elements are grouped in fours from the right, so "110000" splits into 11 and 0000 and reads
// "30". A group of one repeated letter gives that letter, as "ZZ0001" gives "Z1". One mixed group,
// as in "1010010Z", makes the whole value appear in full, and so does a length of 1024.
INSTANTIATE_TEST_SUITE_P(
    Cases, VectorTexts,
    testing::Values(VectorCase{"10100101", "A5"}, VectorCase{"UUUUUUUU", "UU"},
                    VectorCase{"1010010Z", "1010010Z"}, VectorCase{"110000", "30"},
                    VectorCase{"XXXX0XXX", "XXXX0XXX"}, VectorCase{"ZZ0001", "Z1"},
                    VectorCase{"UUXX", "UUXX"}, VectorCase{std::string(1024, '1'),
                                                          std::string(1024, '1')}));

TEST(VectorTexts, SliceAndLongText) {
    trace_entry e = std_logic_vector_entry(8);
    // The slice leaves the last four elements, 0101, which read "5". The value pointer still
    // addresses the start of the whole vector.
    e.slice = TraceSlice{4, 4};
    const std::vector<uint8_t> v = std_logic_value("11110101");
    EXPECT_EQ(value_text(e, v.data()), "5");

    const std::vector<uint8_t> big = std_logic_value(std::string(9000, 'Z'));
    trace_entry wide = std_logic_vector_entry(big.size());
    // Full text stops at 8191 characters, so the last 809 of the 9000 elements are not shown.
    EXPECT_EQ(value_text(wide, big.data()), std::string(8191, 'Z'));
}

TEST(ValueTexts, Scalars) {
    trace_entry boolean;
    boolean.kind = DK_ENUM;
    boolean.flags = TF_ONE_BYTE;
    boolean.literals = {"F", "T"};
    finish_trace_entry(boolean);
    const uint8_t t = 1, f = 0;
    EXPECT_EQ(value_text(boolean, &t), "T");
    EXPECT_EQ(value_text(boolean, &f), "F");

    trace_entry bit;
    bit.kind = DK_ENUM;
    bit.flags = TF_ONE_BYTE;
    bit.literals = {"'0'", "'1'"};
    finish_trace_entry(bit);
    // An enumeration with just the literals '0' and '1' is reclassified as logic, but its text
    // keeps the quotes.
    EXPECT_EQ(bit.kind, DK_LOGIC);
    EXPECT_EQ(value_text(bit, &t), "'1'");

    trace_entry character;
    character.kind = DK_CHARACTER;
    character.flags = TF_ONE_BYTE;
    // A printable character is shown in quotes, a control character such as 7 as its number.
    const uint8_t a = 'a', bell = 7;
    EXPECT_EQ(value_text(character, &a), "'a'");
    EXPECT_EQ(value_text(character, &bell), "7");

    // An entry with nothing set reads four bytes as a signed decimal integer.
    trace_entry integer;
    const int32_t minus = -12;
    EXPECT_EQ(value_text(integer, reinterpret_cast<const uint8_t*>(&minus)), "-12");
    integer.flags = TF_HEX_INTEGER;
    const uint32_t hex = 0xbeef;
    EXPECT_EQ(value_text(integer, reinterpret_cast<const uint8_t*>(&hex)), "beef");

    trace_entry real;
    real.kind = DK_REAL;
    const float r = 2.5f;
    EXPECT_EQ(value_text(real, reinterpret_cast<const uint8_t*>(&r)), "2.500000");

    trace_entry time;
    time.kind = DK_TIME;
    // Times count femtoseconds and are shown in nanoseconds: 1500000 / 1000000 = 1.5, with six
    // decimals.
    const uint64_t ns = 1500000;
    EXPECT_EQ(value_text(time, reinterpret_cast<const uint8_t*>(&ns)), "1.500000");

    trace_entry integers;
    integers.flags = TF_VECTOR;
    integers.element_count = 3;
    // Integer elements take four bytes each and are joined by commas instead of being digested.
    const int32_t three[3] = {1, -2, 3};
    EXPECT_EQ(value_text(integers, reinterpret_cast<const uint8_t*>(three)), "1,-2,3");
}

struct UnitCase {
    double scale;
    std::string unit;
    int power;
};

class TimeUnits : public testing::TestWithParam<UnitCase> {};

TEST_P(TimeUnits, PickTimeUnit) {
    const TimeUnit u = pick_time_unit(GetParam().scale);
    EXPECT_EQ(u.name, GetParam().unit);
    EXPECT_EQ(u.power, GetParam().power);
}

// A unit takes over at a tenth of its size: 100 fs is 0.1 ps and picks ps, while 99 stays in fs.
// Likewise 99999 is just short of 0.1 ns and stays in ps. The power is the unit's exponent of ten
// in femtoseconds.
INSTANTIATE_TEST_SUITE_P(Cases, TimeUnits,
                         testing::Values(UnitCase{1e9, "us", 9}, UnitCase{99, "fs", 0},
                                         UnitCase{100, "ps", 3}, UnitCase{0.5, "fs", 0},
                                         UnitCase{99999, "ps", 3}, UnitCase{1e13, "ms", 12},
                                         UnitCase{1e20, "sec", 15}));

TEST(TimeScale, ExactUnitsPixelsZoomAndSearch) {
    // The exact unit is the largest that divides the time evenly: 100000000 fs is 100 ns, but
    // 1500000 fs is 1.5 ns and so falls back to ps. Zero gives fs.
    EXPECT_EQ(std::string(exact_time_unit_of(100000000).name), "ns");
    EXPECT_EQ(std::string(exact_time_unit_of(1500000).name), "ps");
    EXPECT_EQ(std::string(exact_time_unit_of(0).name), "fs");

    EXPECT_EQ(time_to_pixels(500000000, 1e6), 500u);
    // Results too large for 32 bits stop at the maximum instead of wrapping round: 5000000000 /
    // 0.5 would be 10000000000.
    EXPECT_EQ(time_to_pixels(~sim_time(0), 1.0), 4294967295u);
    EXPECT_EQ(time_to_pixels(5000000000ull, 0.5), 4294967295u);

    EXPECT_EQ(zoom_in_width(1e9), 1e8);
    // Zooming divides or multiplies by ten. A width of 10 is no longer reduced, though 11 still
    // goes to 1.1, and 1e17 is no longer enlarged.
    EXPECT_EQ(zoom_in_width(10), 10);
    EXPECT_EQ(zoom_in_width(11), 1.1);
    EXPECT_EQ(zoom_out_width(1e16), 1e17);
    EXPECT_EQ(zoom_out_width(1e17), 1e17);

    // The step is a tenth of the first argument: 1e9 gives 1e8 fs, which is 100 ns, hence the
    // unit.
    const RulerTicks r = ruler_ticks(1e9, 1e6, 0);
    EXPECT_EQ(r.step, 1e8);
    EXPECT_EQ(std::string(r.unit.name), "ns");
    EXPECT_EQ(ruler_ticks(1e8, 1e5, 0).step, 1e7);

    // The times ascend, and the result is an index: 19 lies between entries 1 and 2 and gives 1. A
    // time past the end gives the last entry.
    const std::vector<sim_time> times{0, 10, 20, 30};
    EXPECT_EQ(event_at_or_before(times, 0), 0u);
    EXPECT_EQ(event_at_or_before(times, 19), 1u);
    EXPECT_EQ(event_at_or_before(times, 20), 2u);
    EXPECT_EQ(event_at_or_before(times, 1000), 3u);
}

std::unique_ptr<trace_entry> named(const std::string& name, uint16_t flags = 0) {
    auto e = std::make_unique<trace_entry>();
    e->name = name;
    e->flags = flags;
    return e;
}

TEST(ConfigurationText, StepViewTracesThenWatchesOldestFirst) {
    TraceLists lists;
    lists.add(named("top.a"), true);
    lists.add(named("top.b +"), true);
    lists.add(named("top.c"), false);
    lists.add(named("top.v", TF_HEX_INTEGER | TF_VECTOR), true);
    // The lists hold the newest entry first, so the text walks them backwards, and the watch comes
    // last although it was added before top.v. The trailing " +" is dropped, and a hex entry gets
    // ".hex".
    EXPECT_EQ(configuration_text(lists, 100000000, 1e9),
              "100.000000ns step\n1us view\ntop.a trace\ntop.b trace\ntop.v.hex trace\n"
              "top.c watch\n");
    // The names here keep their " +" and the newest-first order.
    EXPECT_EQ(lists.trace_names(), (std::vector<std::string>{"top.v", "top.b +", "top.a"}));
    EXPECT_EQ(configuration_text(TraceLists{}, 1500000, 2.5e7), "1.500000ns step\n25ns view\n");
}

TEST(TraceLists, RemoveByHistory) {
    watch_history h1, h2;
    TraceLists lists;
    auto a = named("a");
    // The entry only refers to its history, whose address is the key for removal. Both histories
    // are declared before the lists and so outlive the entries.
    a->history = &h1;
    auto b = named("b");
    b->history = &h2;
    lists.add(std::move(a), true);
    lists.add(std::move(b), false);
    EXPECT_TRUE(lists.remove(&h1));
    EXPECT_FALSE(lists.remove(&h1));
    EXPECT_TRUE(lists.traces.empty());
    EXPECT_EQ(lists.watches.size(), 1u);
}

// One-byte values are read as one byte: the bytes after them in the
// history are not part of the value.
TEST(WaveformText, OneByteScalarsRealsAndHexVectors) {
    watch_history bits;
    bits.size = 1;
    const uint8_t zero = 0, one = 1;
    bits.append(0, &zero);
    bits.append(5000000, &one);
    bits.values.reserve(64);
    trace_entry bit;
    bit.kind = DK_LOGIC;
    bit.flags = TF_ONE_BYTE;
    bit.history = &bits;
    // Each change gives one line, with the time in nanoseconds: 5000000 fs is 5 ns. A logic value
    // appears as a bare digit, without the quotes that value_text gives.
    EXPECT_EQ(waveform_text(bit), "0.000000ns 0\n5.000000ns 1\n");

    watch_history reals;
    reals.size = 4;
    const float r = 1.25f;
    reals.append(1000, reinterpret_cast<const uint8_t*>(&r));
    trace_entry real;
    real.kind = DK_REAL;
    real.history = &reals;
    EXPECT_EQ(waveform_text(real), "0.001000ns 1.250000\n");

    watch_history words;
    words.size = 4;
    const uint32_t v = 0xA5;
    words.append(0, reinterpret_cast<const uint8_t*>(&v));
    trace_entry hex;
    hex.kind = DK_INTEGER;
    hex.flags = TF_HEX_INTEGER | TF_VECTOR;
    hex.history = &words;
    // The value is written in decimal despite the hex flag: 0xA5 is 165.
    EXPECT_EQ(waveform_text(hex), "0.000000ns 165\n");
}

// A small hierarchy: top with signals clk and v, a block u1 with signal q,
// and a block "unknown" with a signal of its own.
struct Hierarchy {
    interface_t clk{1, const_cast<char*>("top.clk"), NODE_SIGNAL, nullptr, nullptr, nullptr, nullptr};
    interface_t q{2, const_cast<char*>("top.u1.q"), NODE_SIGNAL, nullptr, nullptr, nullptr, nullptr};
    interface_t u1{3, const_cast<char*>("top.u1"), NODE_BLOCK, nullptr, nullptr, &q, nullptr};
    interface_t hidden_sig{4, const_cast<char*>("top.unknown.s"), NODE_SIGNAL, nullptr, nullptr,
                           nullptr, nullptr};
    interface_t unknown{5, const_cast<char*>("top.unknown"), NODE_BLOCK, nullptr, nullptr,
                        &hidden_sig, nullptr};
    interface_t top{6, const_cast<char*>("top"), NODE_BLOCK, nullptr, nullptr, &clk, nullptr};
    // Siblings are chained here: clk, then u1, then unknown. The top node points only at clk and
    // reaches the others through it. The links are addresses of members, so a copy would still
    // point into the original.
    Hierarchy() {
        clk.next = &u1;
        u1.next = &unknown;
    }
};

TEST(BrowserModel, BlocksSignalsAndLookup) {
    Hierarchy h;
    auto model = build_browser_model(&h.top, "counter design");
    EXPECT_EQ(model->name, "counter design");
    EXPECT_TRUE(model->expanded);
    ASSERT_EQ(model->blocks.size(), 1u);
    const BrowserBlock& top = *model->blocks[0];
    EXPECT_EQ(top.name, "top");
    // Only u1 remains: the block named "unknown" is left out together with its signal, which is
    // why the lookup of top.unknown.s finds nothing.
    ASSERT_EQ(top.blocks.size(), 1u);
    EXPECT_EQ(top.blocks[0]->name, "u1");
    ASSERT_EQ(top.signals.size(), 1u);
    // Entries carry the last part of the path only, while lookups take the full path.
    EXPECT_EQ(top.signals[0].name, "clk");

    BrowserSignal* q = find_model_entry(model.get(), "top.u1.q");
    ASSERT_NE(q, nullptr);
    // The model refers to the hierarchy's own nodes, so the hierarchy has to outlive it.
    EXPECT_EQ(q->node, &h.q);
    EXPECT_EQ(find_model_entry(model.get(), "top.unknown.s"), nullptr);
    // Lookup is case-sensitive, so U1 does not match u1.
    EXPECT_EQ(find_model_entry(model.get(), "top.U1.q"), nullptr);
    EXPECT_EQ(find_model_entry(model.get(), "top.u1.r"), nullptr);

    // A name without an entry, top.nothing, is skipped, and only the given column is marked.
    mark_names(model.get(), {"top.clk", "top.nothing"}, COLUMN_TRACE);
    EXPECT_EQ(find_model_entry(model.get(), "top.clk")->marks[COLUMN_TRACE], 1);
    EXPECT_EQ(find_model_entry(model.get(), "top.clk")->marks[COLUMN_WATCH], 0);
    int count = 0;
    // Visits nested blocks too: clk in top and q in u1 make two.
    for_each_signal(*model, [&](BrowserSignal&) { ++count; });
    EXPECT_EQ(count, 2);
}

}  // namespace
