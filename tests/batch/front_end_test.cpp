/*
 * Checks the batch program's console side: reading input lines, the exact text of messages, the
 * exit on a fatal error, and which node of a signal is watched. The input test puts a temporary
 * file on descriptor 0 and leaves it there, so later tests in the same process see that file as
 * standard input.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"

namespace {

// The returned text is allocated with malloc and belongs to the caller, so it is copied and freed
// here.
std::string read_line() {
    char* text = textio_read_line();
    std::string s = text;
    free(text);
    return s;
}

// Console input comes from Tcl's standard input channel, here a file.
TEST(BatchFrontEnd, ConsoleLinesInPiecesAndEmptyAtTheEnd) {
    char name[] = "/tmp/orvinput-XXXXXX";
    int fd = mkstemp(name);
    std::string long_line(600, 'x');
    std::string content = "first\n" + long_line + "\n\nlast";
    ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
    // Writing left the offset at the end of the file. It must go back to the start, and the file
    // must be on descriptor 0, before Tcl opens its standard input channel.
    lseek(fd, 0, SEEK_SET);
    dup2(fd, 0);
    close(fd);
    unlink(name);
    Tcl_FindExecutable(nullptr);

    EXPECT_EQ(read_line(), "first\n");
    // A piece holds at most 255 characters, so the 600 arrive as 255 + 255 + 90, and only the last
    // piece carries the newline.
    EXPECT_EQ(read_line(), std::string(255, 'x'));
    EXPECT_EQ(read_line(), std::string(255, 'x'));
    EXPECT_EQ(read_line(), std::string(90, 'x') + "\n");
    EXPECT_EQ(read_line(), "\n");
    EXPECT_EQ(read_line(), "last");
    EXPECT_EQ(read_line(), "");
    EXPECT_EQ(read_line(), "");
}

TEST(BatchFrontEnd, MessageFormats) {
    testing::internal::CaptureStdout();
    textio_write_line("(top.vhd:3) Report note: n");
    error_message("Unknown unit");
    api_error("Signal not found");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(top.vhd:3) Report note: n\nError Unknown unit.\nError: Signal not found\n");
    EXPECT_EQ(find_linked_symbol("anything"), nullptr);
}

TEST(BatchFrontEndDeathTest, FatalErrorPrintsAndExitsWithOne) {
    // The empty pattern matches whatever is printed; only the exit code is checked.
    EXPECT_EXIT(fatal_error("S0005 : Could not open binary file"), testing::ExitedWithCode(1), "");
}

// A signal node with a descriptor and, for arrays, a ".hex" child.
struct Vector {
    signal_desc desc{};
    signal_desc hex_desc{};
    interface_t node{};
    interface_t hex{};
    interface_t element{};

    // The links point into the object itself, so a Vector must not be copied or moved. The hex
    // node comes first among the children, ahead of an ordinary element.
    Vector(uint32_t flags, int ascending, int left, int right) {
        desc.flags = flags;
        desc.ascending = ascending;
        desc.left = left;
        desc.right = right;
        hex_desc.flags = (flags & SIG_KIND_MASK) | SIG_HEX;
        hex.desc = &hex_desc;
        element.desc = &desc;
        node.desc = &desc;
        node.children = &hex;
        hex.next = &element;
    }
};

TEST(BatchFrontEnd, ShortBitVectorsAreWatchedThroughTheirHexNode) {
    struct {
        uint32_t flags;
        int ascending, left, right;
        bool hex;
    } cases[] = {
        {SIG_ARRAY | 3, 0, 7, 0, true},    // bit_vector(7 downto 0)
        {SIG_ARRAY | 3, 1, 0, 4, true},    // 5 elements
        {SIG_ARRAY | 3, 1, 1, 32, true},   // 32 elements
        {SIG_ARRAY | 3, 0, 3, 0, false},   // 4 elements
        {SIG_ARRAY | 3, 0, 39, 0, false},  // 40 elements
        {SIG_ARRAY | 3, 1, 7, 0, false},   // an empty ascending range
        {SIG_ARRAY | 1, 0, 7, 0, false},   // not bits
        {3, 0, 7, 0, false},               // not an array
    };
    // The hex node is expected for bit arrays of 5 to 32 elements: 0 to 4 gives 4 - 0 + 1 = 5,
    // while 39 downto 0 gives 40 and stays with the node itself.
    for (const auto& c : cases) {
        Vector v(c.flags, c.ascending, c.left, c.right);
        EXPECT_EQ(hex_signal_of(&v.node), c.hex ? &v.hex : &v.node)
            << c.flags << " " << c.ascending << " " << c.left << " " << c.right;
    }
    // A node with neither descriptor nor children is returned unchanged.
    interface_t block{};
    EXPECT_EQ(hex_signal_of(&block), &block);
}

}  // namespace
