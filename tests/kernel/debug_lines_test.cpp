// Debug line tables: the record's number encoding, the tables by file, and
// the mapping between addresses and source positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/loader/debug_lines.h"
#include "loaded_fixture.h"

namespace {

// Loads the fixture anew for each test. `at` turns an offset in the image into an address, so the
// expected values hold wherever the image is loaded.
class DebugLinesTest : public ::testing::Test {
protected:
    LoadedFixture fx{fixture_path("loader_types.vx")};
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a loaded
    // image.
    void SetUp() override { ASSERT_TRUE(fx.loaded()) << fx.fatal_text(); }
    uintptr_t at(uint32_t offset) { return reinterpret_cast<uintptr_t>(fx.image()) + offset; }
};

TEST_F(DebugLinesTest, EntriesAreDecodedIntoOneTablePerFile) {
    ASSERT_TRUE(have_debug_lines());
    std::vector<std::string> files;
    for (const char* f : debug_source_files()) files.push_back(f);
    EXPECT_EQ(files, (std::vector<std::string>{"g.vhd", "f.vhd"}));  // newest file first

    // The tables form a linked list in the same order as the file names: g.vhd at the head, f.vhd
    // as its next.
    const line_table* g = kernel().debug_lines.tables;
    ASSERT_EQ(g->count, 4u);
    EXPECT_EQ(g->addresses,
              (std::vector<uintptr_t>{at(0x1000), at(0x1000), at(0x1100), at(0x12000)}));
    EXPECT_EQ(g->lines, (std::vector<int32_t>{4660, 70000, 2, 9}));
    EXPECT_EQ(g->kinds, (std::vector<uint8_t>{6, 11, 1, 0}));
    EXPECT_EQ(g->lowest, at(0x1000));
    EXPECT_EQ(g->highest, at(0x12000));
    const line_table* f = g->next;
    EXPECT_EQ(f->addresses, (std::vector<uintptr_t>{at(10), at(16), at(20)}));
    EXPECT_EQ(f->lines, (std::vector<int32_t>{3, 4, 5}));
}

TEST_F(DebugLinesTest, AddressesMapToTheStatementsThatEndAfterThem) {
    int line = 0, kind = -1;
    const char* file = nullptr;
    ASSERT_TRUE(address_to_line(at(12), &line, &file, &kind));
    EXPECT_EQ(line, 4);
    EXPECT_STREQ(file, "f.vhd");
    EXPECT_EQ(kind, 0);
    ASSERT_TRUE(
        address_to_line(at(16), &line, &file, &kind));  // an end address starts the next statement
    EXPECT_EQ(line, 5);
    ASSERT_TRUE(
        address_to_line(at(0x1000), &line, &file, &kind));  // the kind-11 entry ending there
    EXPECT_EQ(line, 70000);
    EXPECT_EQ(kind, 11);
    EXPECT_STREQ(file, "g.vhd");
    EXPECT_FALSE(address_to_line(at(0x13000), &line, &file, &kind));  // after every table
}

TEST_F(DebugLinesTest, PositionsMapToStatementStarts) {
    const char* file = nullptr;
    int line = 0;
    EXPECT_EQ(position_to_address("f.vhd:4", &file, &line), intptr_t(at(10)));
    EXPECT_EQ(line, 4);
    EXPECT_STREQ(file, "f.vhd");
    // File names match without regard to case.
    EXPECT_EQ(position_to_address("F.VHD:5", &file, &line), intptr_t(at(16)));
    line = 0;
    EXPECT_EQ(position_to_address("f.vhd:3", &file, &line),
              intptr_t(at(10)));  // the next statement
    EXPECT_EQ(line, 4);
    // -1 stands for a line after the last one, an unknown file and a text without a colon alike.
    EXPECT_EQ(position_to_address("f.vhd:6", &file, &line), -1);
    EXPECT_EQ(position_to_address("h.vhd:1", &file, &line), -1);
    EXPECT_EQ(position_to_address("no colon", &file, &line), -1);
}

// Entries at 10, 16 and 20 (deltas 10, 6, 4) with the lines 3, 4, 5: each
// address maps to the statement that ends after it, each line to the start
// of its statement, and back.
TEST_F(DebugLinesTest, LineDeltasMapBothWays) {
    struct Round {
        uint32_t offset;
        int line;  // 0: no line
    };
    const Round to_line[] = {{0, 3}, {9, 3}, {10, 4}, {12, 4}, {15, 4}, {16, 5}, {19, 5}, {20, 5}};
    for (const Round& r : to_line) {
        SCOPED_TRACE(r.offset);
        int line = 0, kind = -1;
        const char* file = nullptr;
        EXPECT_EQ(address_to_line(at(r.offset), &line, &file, &kind), r.line != 0);
        if (r.line) {
            EXPECT_EQ(line, r.line);
        }
    }
    const Round to_address[] = {{10, 4}, {16, 5}};
    for (const Round& r : to_address) {
        const std::string position = "f.vhd:" + std::to_string(r.line);
        const char* file = nullptr;
        int line = 0;
        const intptr_t a = position_to_address(position.c_str(), &file, &line);
        EXPECT_EQ(a, intptr_t(at(r.offset)));
        int back = 0, kind = -1;
        ASSERT_TRUE(address_to_line(uintptr_t(a), &back, &file, &kind));
        EXPECT_EQ(back, r.line);
    }
}

TEST(DebugLines, NoRecordMeansNoTables) {
    LoadedFixture fx(fixture_path("loader_hierarchy.vx"));
    ASSERT_TRUE(fx.loaded());
    EXPECT_FALSE(have_debug_lines());
    EXPECT_TRUE(debug_source_files().empty());
}

}  // namespace
