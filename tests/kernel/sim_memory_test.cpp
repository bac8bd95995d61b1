/*
 * Checks the kernel's three kinds of memory: counted heap requests, an arena of chained blocks,
 * and memory that can hold code. The heap and arena counters live in kernel().runtime and outlast
 * a test, so the tests compare against values read at their start.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/runtime.h"
#include "test_front_end.h"

namespace {

int arena_block_count() {
    int n = 0;
    for (ArenaBlock* b = kernel().runtime.arena_first; b; b = b->next) ++n;
    return n;
}

TEST(SimAlloc, CountsEveryRequestAndGivesNullForZero) {
    uint32_t before = kernel().runtime.allocated_bytes;
    EXPECT_EQ(sim_alloc(0), nullptr);
    EXPECT_EQ(kernel().runtime.allocated_bytes, before);
    void* p = sim_alloc(10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kernel().runtime.allocated_bytes, before + 10);
    free(p);
    char* s = sim_strdup("text");
    EXPECT_STREQ(s, "text");
    free(s);
}

TEST(SimAlloc, ExhaustedMemoryPrintsTheSizeThenTheFatalMessage) {
    test_front_end().reset();
    testing::internal::CaptureStdout();
    // Read as a signed 32-bit number, 0xfffffff0 is -16, which is the size printed.
    EXPECT_THROW(sim_alloc(0xfffffff0u), FatalError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(-16) ");
    EXPECT_EQ(test_front_end().output, "S0004 : Out of memory.\n");
}

TEST(Arena, BlocksFillStrictlyBelowTheirSizeAndResetKeepsTheFirst) {
    arena_init();
    RuntimeState& rt = kernel().runtime;
    ArenaBlock* first = rt.arena_first;
    uint32_t bytes = rt.arena_bytes;

    char* a = static_cast<char*>(arena_alloc(4096));
    EXPECT_EQ(a, first->data);
    char* b = static_cast<char*>(arena_alloc(4096));  // 4096 + 4096 is not below 8192
    EXPECT_EQ(arena_block_count(), 2);
    EXPECT_EQ(b, rt.arena_current->data);
    EXPECT_EQ(rt.arena_bytes, bytes + 8192);

    char* big = static_cast<char*>(arena_alloc(10000));  // a block of its own, exactly that size
    EXPECT_EQ(big, rt.arena_current->data);
    EXPECT_EQ(rt.arena_bytes, bytes + 8192 + 10000);
    memset(big, 1, 10000);
    // The large block has exactly 10000 bytes and is full, so even one byte needs a fourth block
    // of 8192.
    arena_alloc(1);  // the next small request starts another block
    EXPECT_EQ(arena_block_count(), 4);
    EXPECT_EQ(rt.arena_bytes, bytes + 8192 + 10000 + 8192);

    char* c = static_cast<char*>(arena_alloc(100));
    char* d = static_cast<char*>(arena_alloc(100));
    // Requests of 100 bytes follow each other without a gap or header.
    EXPECT_EQ(d, c + 100);

    arena_reset();
    EXPECT_EQ(arena_block_count(), 1);
    EXPECT_EQ(rt.arena_current, first);
    // After a reset the first block is filled from its start again, so pointers handed out earlier
    // must no longer be used.
    EXPECT_EQ(arena_alloc(8), first->data);
    arena_reset();
}

TEST(ExecMemory, HoldsRunnableCode) {
    // mov eax, [esp+4]; add eax, 42; ret
    static const unsigned char code[] = {0x8b, 0x44, 0x24, 0x04, 0x83, 0xc0, 0x2a, 0xc3};
    void* block = exec_alloc(sizeof code);
    memcpy(block, code, sizeof code);
    auto fn = reinterpret_cast<int (*)(int)>(block);
    // The code reads its argument at esp + 4, just above the return address, and adds 42: 8 + 42 =
    // 50.
    EXPECT_EQ(fn(8), 50);
    exec_free(block);
}

}  // namespace
