// Token sets and their free list.
#include <cstddef>
#include <cstring>

#include "core/context.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/token_set.h"

namespace tarn {

namespace {

// A block of cells as allocated: a link to the previous block, then cells.
struct set_block {
    set_block* previous;
    token_set cells[1];
};

}  // namespace

// Releases whole blocks, so a set still held by a caller dangles afterwards.
TokenSetPool::~TokenSetPool() {
    auto* block = static_cast<set_block*>(blocks_);
    while (block) {
        set_block* previous = block->previous;
        zfree(block);
        block = previous;
    }
}

// Called when the free list is empty. Blocks hold 50 cells, then 100, then 200; the declared array
// of one only marks where the cells begin.
void TokenSetPool::grow() {
    int count = next_block_;
    auto* block = static_cast<set_block*>(
        zalloc(offsetof(set_block, cells) + sizeof(token_set) * static_cast<std::size_t>(count)));
    block->previous = static_cast<set_block*>(blocks_);
    blocks_ = block;
    // Pushing the last cell first makes take hand them out in ascending address order.
    for (int i = count - 1; i >= 0; --i) {
        block->cells[i].next_free = free_;
        free_ = &block->cells[i];
    }
    next_block_ *= 2;
}

token_set* TokenSetPool::take() {
    if (!free_) grow();
    token_set* set = free_;
    free_ = set->next_free;
    set->next_free = nullptr;
    return set;
}

void TokenSetPool::give_back(token_set* set) {
    // The bits stay as they are, since get_set clears them on reuse. Giving a set back twice would
    // make the list a cycle.
    set->next_free = free_;
    free_ = set;
}

void set_size_error() { fatal("C0034 : Internal error get_set"); }

token_set* get_set(int n) {
    token_set* set = core().token_sets.take();
    clear_set(set, n);
    return set;
}

void free_set(token_set* set) {
    if (set) core().token_sets.give_back(set);
}

void set_remove(token_set* set, int n) {
    // For n = 37 this clears bit 5 of word 1; an n outside the words is ignored.
    if (in_set_range(set, n)) set->bits[n >> 5] &= ~(1u << (n & 31));
}

}  // namespace tarn
