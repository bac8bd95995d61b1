// The inspector's value trees: records open into their fields, arrays one
// dimension at a time into elements named with their offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/model/inspector/value_tree.h"
#include "kernel/loader/ident_table.h"
#include "kernel/values/simtype.h"
#include "kernel/vx_abi.h"

namespace {

// Hand-made descriptors: integer, bit, bit_vector(0 to 3), a record of an
// integer and a bit_vector, a 2 x 3 integer matrix and a one-element array.
class ValueTreeTest : public ::testing::Test {
protected:
    // The descriptors point at each other by address, so they have to stay members of one fixture
    // object and can't be copied out of it.
    simtype integer{0, vx::TK_INTEGER, 1, 0, {}, nullptr, nullptr};
    simtype bit{SF_ONE_BYTE, vx::TK_BIT, 2, 0, {}, nullptr, nullptr};
    range_node bits_range{1, 1, 0, 3, &bit, &bit, nullptr};
    simtype bits{0, vx::TK_CARRAY, 3, 0, {}, nullptr, nullptr};
    field_node flags_field{601, &bits, &bits, nullptr};
    // The fields form a list: count links to flags, which ends it. The numbers 600 and 601 become
    // names through the identifiers added in SetUp.
    field_node count_field{600, &integer, &integer, &flags_field};
    simtype record{0, vx::TK_RECORD, 4, 0, {}, nullptr, nullptr};
    range_node columns{0, 1, 0, 2, nullptr, nullptr, nullptr};
    // The outer dimension, 0 to 1, links to the inner one, 0 to 2. Both outer type pointers name
    // the element type, while the inner range has none.
    range_node rows{2, 1, 0, 1, &integer, &integer, &columns};
    simtype matrix{0, vx::TK_CARRAY, 5, 0, {}, nullptr, nullptr};
    // Both bounds are 7, yet the element is shown as "single+0": names carry offsets from the
    // start, not indexes.
    range_node single_range{1, 1, 7, 7, &integer, &integer, nullptr};
    simtype single{0, vx::TK_CARRAY, 6, 0, {}, nullptr, nullptr};

    void SetUp() override {
        // The descriptors start with null range and field pointers; these links complete them
        // before a tree is built.
        bits.ranges = &bits_range;
        record.fields = &count_field;
        matrix.ranges = &rows;
        single.ranges = &single_range;
        add_ident("count", 600);
        add_ident("flags", 601);
    }
    // The identifier table is not part of the fixture, so names added here would otherwise stay
    // for later tests.
    void TearDown() override { clear_idents(); }

    // "name=text" per drawn line, indented two blanks a level.
    static std::vector<std::string> shown(value_node& root) {
        std::vector<std::string> lines;
        for (const tree_line& l : tree_lines(root))
            lines.push_back(std::string(size_t(2 * l.depth), ' ') + l.node->name + "=" +
                            node_value_text(*l.node));
        return lines;
    }
};

TEST_F(ValueTreeTest, CompositeValuesOpenLevelByLevel) {
    // The record's layout is the integer in bytes 0 to 3, then one byte for each of the four bits.
    // The integer goes in by memcpy because a byte array need not be aligned for it.
    uint8_t record_value[8];
    const int32_t five = 5;
    std::memcpy(record_value, &five, 4);
    const uint8_t bit_values[4] = {1, 0, 1, 1};
    std::memcpy(record_value + 4, bit_values, 4);
    // Rows lie one after the other, so the row named m+3 starts at element 3, which is 20.
    int32_t matrix_value[6] = {10, 11, 12, 20, 21, 22};
    int32_t single_value = 42;

    struct Row {
        const char* what;
        simtype* type;
        const uint8_t* value;
        const char* name;
        std::vector<int> toggles;  // line numbers toggled in turn
        std::vector<std::string> lines;
    } rows[] = {
        {"a record shows collapsed", &record, record_value, "top.r +", {}, {"top.r="}},
        {"its fields: an integer and the bit characters", &record, record_value, "top.r", {0},
         {"top.r=", "  count=5", "  flags=1011"}},
        {"collapsing frees the fields", &record, record_value, "top.r", {0, 0}, {"top.r="}},
        {"a 2x3 array opens into rows at offsets 0 and 3", &matrix,
         reinterpret_cast<uint8_t*>(matrix_value), "top.m", {0},
         {"top.m=", "  m+0=", "  m+3="}},
        {"a row opens into elements at offsets 0, 1 and 2", &matrix,
         reinterpret_cast<uint8_t*>(matrix_value), "top.m", {0, 2},
         {"top.m=", "  m+0=", "  m+3=", "    m+3+0=20", "    m+3+1=21", "    m+3+2=22"}},
        {"both rows", &matrix, reinterpret_cast<uint8_t*>(matrix_value), "top.m", {0, 1},
         {"top.m=", "  m+0=", "    m+0+0=10", "    m+0+1=11", "    m+0+2=12", "  m+3="}},
        {"equal bounds give one element", &single, reinterpret_cast<uint8_t*>(&single_value),
         "single", {0}, {"single=", "  single+0=42"}},
        {"a bit vector shows its text and opens into its bits", &bits, bit_values, "top.v", {0},
         {"top.v=1011", "  v+0='1'", "  v+1='0'", "  v+2='1'", "  v+3='1'"}},
    };
    for (const Row& r : rows) {
        auto root = make_value_root(r.name, r.value, r.type, false);
        for (int line : r.toggles) {
            // The lines are fetched again before each toggle, because opening or closing a node
            // changes the numbering and may free nodes that an older list points to.
            std::vector<tree_line> lines = tree_lines(*root);
            ASSERT_LT(size_t(line), lines.size()) << r.what;
            toggle_value(*lines[size_t(line)].node);
        }
        EXPECT_EQ(shown(*root), r.lines) << r.what;
    }
}

TEST_F(ValueTreeTest, ReadsTheValueAtEveryText) {
    int32_t matrix_value[6] = {1, 2, 3, 4, 5, 6};
    auto root = make_value_root("m", reinterpret_cast<uint8_t*>(matrix_value), &matrix, false);
    toggle_value(*root);
    toggle_value(*root->first_child);
    // A plain pointer to m+0+1, which the tree still owns: it is valid only while the root lives
    // and its row stays open.
    value_node* second = root->first_child->first_child->next_sibling.get();
    EXPECT_EQ(node_value_text(*second), "2");
    // The node holds no copy of the value, so the change shows without reopening the tree. The
    // buffer therefore has to outlive it.
    matrix_value[1] = -7;
    EXPECT_EQ(node_value_text(*second), "-7");
    EXPECT_TRUE(root->composite());
    EXPECT_FALSE(second->composite());
    // A scalar has nothing to open, and toggling it reports false.
    EXPECT_FALSE(toggle_value(*second));
    // Widest line: the picture and two levels of indentation, "m+0+1 -7".
    EXPECT_EQ(tree_width(*root, 3), 3 * 3 + int(std::string("m+0+1 -7").size()));
}

TEST_F(ValueTreeTest, IntegerFlagShowsHex) {
    int32_t value = 255;
    auto root = make_value_root("i", reinterpret_cast<uint8_t*>(&value), &integer, false);
    // Classifying again with the flag set switches the text from decimal to hex without a prefix,
    // 255 to "ff"; the type descriptor stays the same.
    classify_value(*root, true);
    EXPECT_EQ(node_value_text(*root), "ff");
}

}  // namespace
