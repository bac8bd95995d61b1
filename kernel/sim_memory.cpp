// Kernel allocation and the per-delta arena.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/cancel_guard.h"
#include "kernel/front_end.h"
#include "kernel/runtime.h"

namespace {

[[noreturn]] void out_of_memory(uint32_t size) {
    printf("(%d) ", static_cast<int>(size));
    fatal_error("S0004 : Out of memory");
}

// A new arena block of `size` data bytes, made current behind the current one.
ArenaBlock* new_arena_block(uint32_t size) {
    RuntimeState& rt = kernel().runtime;
    auto* block = static_cast<ArenaBlock*>(sim_alloc(sizeof(ArenaBlock)));
    block->data = static_cast<char*>(sim_alloc(size));
    block->used = 0;
    block->next = nullptr;
    // This is a running total: arena_reset frees blocks without lowering it.
    rt.arena_bytes += size;
    // The current block is the last of the chain, so linking behind it keeps the blocks reachable
    // from arena_first, where arena_reset starts.
    if (rt.arena_current) rt.arena_current->next = block;
    rt.arena_current = block;
    return block;
}

}  // namespace

ORV_SERVICE ORV_OFF_HOT_PATH void* sim_alloc(uint32_t size) {
    kernel().runtime.allocated_bytes += size;
    // Null here means an empty request, not a failure; exhausted memory does not return.
    if (size == 0) return nullptr;
    void* p = without_cancellation([&] { return malloc(size); });
    if (!p) out_of_memory(size);
    return p;
}

char* sim_strdup(const char* text) {
    size_t n = strlen(text) + 1;
    auto* copy = static_cast<char*>(sim_alloc(n));
    memcpy(copy, text, n);
    return copy;
}

void arena_init() {
    RuntimeState& rt = kernel().runtime;
    if (rt.arena_first) {
        arena_reset();
        return;
    }
    rt.arena_current = nullptr;
    rt.arena_first = new_arena_block(kArenaBlockSize);
}

void init_miniheap() { arena_init(); }

// Cuts the next bytes off the current block. An oversized request gets a block of its own, whose
// `used` then exceeds kArenaBlockSize, so the next request opens a new block. The rest of a
// replaced block stays unused.
ORV_SERVICE void* arena_alloc(uint32_t size) {
    RuntimeState& rt = kernel().runtime;
    ArenaBlock* block = rt.arena_current;
    if (!block) block = rt.arena_first = new_arena_block(kArenaBlockSize);
    if (size > kArenaBlockSize) {
        block = new_arena_block(size);
    } else if (block->used + size >= kArenaBlockSize) {
        block = new_arena_block(kArenaBlockSize);
    }
    void* p = block->data + block->used;
    block->used += size;
    return p;
}

// Pointers taken from the arena are invalid afterwards: the first block is filled again from its
// start and the others are freed.
void arena_reset() {
    RuntimeState& rt = kernel().runtime;
    ArenaBlock* first = rt.arena_first;
    if (!first) return;
    without_cancellation([&] {
        for (ArenaBlock* b = first->next; b;) {
            ArenaBlock* next = b->next;
            free(b->data);
            free(b);
            b = next;
        }
    });
    first->used = 0;
    first->next = nullptr;
    rt.arena_current = first;
}
