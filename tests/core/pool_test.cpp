#include <cstring>
#include <memory>
#include <vector>

#include "core/pool.h"
#include "core_test_support.h"

namespace tarn {
namespace {

using testing::CoreTest;

class PoolTest : public CoreTest {
protected:
    PoolTest() {
        context_.pool_switch = true;
        init_pools();
    }
};

// A list of `count` cells, each naming a node of its own; its head.
item_cell* make_list(int count) {
    item_cell* head = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* cell = alloc_record<item_cell>();
        cell->value = i;
        cell->node = new_anon_node(kind_signal);
        cell->next = head;
        head = cell;
    }
    return head;
}

// Records nothing keeps: made in a frame of their own, whose words are
// overwritten before the collection.
[[gnu::noinline]] void make_garbage(int count) {
    for (int i = 0; i < count; ++i) make_list(1)->value = 7;
}

[[gnu::noinline]] void clear_stack() {
    volatile unsigned char scratch[64 * 1024];
    for (unsigned char& b : const_cast<unsigned char(&)[sizeof scratch]>(scratch)) b = 0;
}

std::vector<int> values(const item_cell* head) {
    std::vector<int> out;
    for (; head; head = head->next) {
        out.push_back(head->value);
        EXPECT_EQ(head->node->kind, kind_signal);
    }
    return out;
}

// Lists only the heap holds: no word of the caller's frame names a record.
struct heap_lists {
    std::unique_ptr<item_cell*> list;
    std::unique_ptr<int*> interior;  // the address of a field of a record
    std::vector<int> expected;
};

[[gnu::noinline]] heap_lists make_heap_lists() {
    heap_lists h;
    h.list = std::make_unique<item_cell*>(make_list(200));
    h.expected = values(*h.list);
    h.interior = std::make_unique<int*>(&make_list(1)->value);
    return h;
}

[[gnu::noinline]] void check_heap_lists(const heap_lists& h) {
    EXPECT_EQ(values(*h.list), h.expected);
    auto* kept = reinterpret_cast<item_cell*>(reinterpret_cast<char*>(*h.interior) -
                                              offsetof(item_cell, value));
    EXPECT_EQ(kept->value, 0);
    EXPECT_EQ(kept->node->kind, kind_signal);
}

TEST_F(PoolTest, RecordsReachableFromAnyWordSurviveAndTheRestIsReclaimed) {
    heap_lists from_heap = make_heap_lists();
    item_cell* from_stack = make_list(200);
    std::vector<int> stack_values = values(from_stack);
    make_garbage(20000);
    clear_stack();
    // Garbage over the kept records' old places would show in their values.
    collect_pool();
    make_garbage(20000);

    EXPECT_EQ(context_.collector.collections, 1);
    check_heap_lists(from_heap);
    EXPECT_EQ(values(from_stack), stack_values);
}

// Declaration cells come from a chunk of their own, so that a list's cells
// lie side by side whatever is cut between them; a collection in the middle
// of that chunk keeps the cells in use and frees the rest.
[[gnu::noinline]] decl_cell* make_decl_list(int count, int garbage_between) {
    decl_cell* head = nullptr;
    decl_cell** tail = &head;
    for (int i = 0; i < count; ++i) {
        auto* cell = alloc_record<decl_cell>();
        cell->object_id = i;
        cell->node = new_anon_node(kind_signal);
        *tail = cell;
        tail = &cell->next;
        make_garbage(garbage_between);
        if (i % 3 == 0) alloc_record<decl_cell>()->object_id = -1;  // a garbage cell
    }
    return head;
}

std::vector<int> ids(const decl_cell* head) {
    std::vector<int> out;
    for (; head; head = head->next) {
        out.push_back(head->object_id);
        EXPECT_EQ(head->node->kind, kind_signal);
    }
    return out;
}

TEST_F(PoolTest, DeclarationCellsLieSideBySideAndSurviveCollections) {
    decl_cell* list = make_decl_list(300, 2);
    // The second and third: no garbage cell between them.
    EXPECT_EQ(reinterpret_cast<char*>(list->next->next) - reinterpret_cast<char*>(list->next),
              static_cast<std::ptrdiff_t>(sizeof(decl_cell)));
    std::vector<int> expected = ids(list);
    for (int round = 0; round < 3; ++round) {
        clear_stack();
        collect_pool();
        // Cells cut after the collection take freed places, not kept ones.
        decl_cell* more = make_decl_list(300, 1);
        EXPECT_EQ(ids(list), expected);
        EXPECT_EQ(ids(more).size(), 300u);
    }
    EXPECT_EQ(context_.collector.collections, 3);
}

TEST_F(PoolTest, MostOfWhatNothingKeepsIsReclaimed) {
    make_garbage(20000);
    clear_stack();
    collect_pool();
    // A few stale words may keep some garbage; most of it is free.
    std::size_t garbage = 20000 * (sizeof(item_cell) + sizeof(decl_node) + sizeof(signal_payload));
    EXPECT_GT(context_.collector.free_bytes, garbage / 2);
}

TEST_F(PoolTest, ReclaimedMemoryIsCutAgainZeroFilledBeforeThePoolGrows) {
    make_garbage(5000);
    clear_stack();
    collect_pool();
    std::size_t free = context_.collector.free_bytes;
    std::size_t pool = context_.collector.pool_bytes;
    ASSERT_GT(free, 0u);
    for (int i = 0; i < 1000; ++i) {
        auto* record = static_cast<unsigned char*>(mem_alloc(40));
        for (int b = 0; b < 40; ++b) ASSERT_EQ(record[b], 0);
        std::memset(record, 0xab, 40);
    }
    EXPECT_EQ(context_.collector.pool_bytes, pool);
    EXPECT_LT(context_.collector.free_bytes, free);
}

TEST_F(PoolTest, CollectionsWaitForTheBudget) {
    context_.collector.budget = std::size_t{64} << 20;
    make_garbage(1000);
    collect_pool_when_due();
    EXPECT_EQ(context_.collector.collections, 0);
    context_.collector.budget = 0;
    context_.collector.least_fresh = 0;
    collect_pool_when_due();
    EXPECT_EQ(context_.collector.collections, 1);
}

// After a collection the next waits for fresh memory of a part of the
// budget, however full the pool is.
TEST_F(PoolTest, CollectionsWaitForFreshMemoryOfAPartOfTheBudget) {
    PoolCollector& pc = context_.collector;
    pc.budget = std::size_t{4} << 20;
    pc.fresh_part_of_budget = 2;
    pc.least_fresh = 0;
    while (pc.pool_bytes < pc.budget) make_garbage(1000);
    collect_pool_when_due();
    ASSERT_EQ(pc.collections, 1);
    // Reclaimed runs first, then fresh memory up to half the budget.
    auto list = std::make_unique<item_cell*>(nullptr);
    while (pc.fresh_bytes < pc.budget / 2 - (std::size_t{64} << 10)) {
        *list = make_list(100);
        collect_pool_when_due();
        ASSERT_EQ(pc.collections, 1) << pc.fresh_bytes;
    }
    while (pc.fresh_bytes < pc.budget / 2) make_garbage(100);
    collect_pool_when_due();
    EXPECT_EQ(pc.collections, 2);
}

TEST_F(PoolTest, RepeatedCollectionsKeepALongLivedStructure) {
    auto list = std::make_unique<item_cell*>(make_list(500));
    std::vector<int> expected = values(*list);
    for (int round = 0; round < 5; ++round) {
        make_garbage(3000);
        // New cells taken from reclaimed memory join the kept list.
        item_cell* extra = make_list(10);
        item_cell* tail = extra;
        while (tail->next) tail = tail->next;
        std::vector<int> added = values(extra);
        tail->next = *list;
        *list = extra;
        expected.insert(expected.begin(), added.begin(), added.end());
        clear_stack();
        collect_pool();
        ASSERT_EQ(values(*list), expected) << round;
    }
}

// Records larger than a quarter of the next block get blocks of their own,
// smaller than the slots by which the collector finds blocks: an address
// in any of them still leads to its block.
TEST_F(PoolTest, RecordsInSmallBlocksOfTheirOwnAreFoundByAddress) {
    constexpr std::size_t large = 200000;
    auto kept = std::make_unique<std::vector<item_cell**>>();
    for (int i = 0; i < 8; ++i) {
        auto** record = static_cast<item_cell**>(mem_alloc(large));
        record[large / sizeof(item_cell*) - 1] = make_list(3);
        if (i % 2 == 0) kept->push_back(record);
    }
    ASSERT_GT(context_.chunk_source.blocks().size(), 8u);
    clear_stack();
    collect_pool();
    for (item_cell** record : *kept)
        EXPECT_EQ(values(record[large / sizeof(item_cell*) - 1]), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(context_.collector.collections, 1);
}

// Several markers walk the pool's segments at once and hand records marked
// behind a walk to whoever marked them: a structure over many segments,
// linked both ways and strewn with garbage, is kept whole by any number of
// markers, and the garbage is reclaimed.
TEST_F(PoolTest, AnyNumberOfMarkersKeepsAStructureOverManySegments) {
    for (unsigned markers : {1u, 2u, 4u, 7u}) {
        context_.collector.markers = markers;
        auto list = std::make_unique<item_cell*>(nullptr);
        std::vector<int> expected;
        item_cell* oldest = nullptr;
        for (int i = 0; i < 40000; ++i) {
            auto* cell = alloc_record<item_cell>();
            cell->value = i;
            cell->node = new_anon_node(kind_signal);
            cell->next = *list;
            *list = cell;
            expected.insert(expected.begin(), i);
            if (!oldest) oldest = cell;
            if (i % 4 == 0) make_garbage(3);
        }
        // The oldest cell names the newest: a link forward in the pool.
        oldest->node->payload = reinterpret_cast<payload_record*>(*list);
        oldest = nullptr;
        clear_stack();
        int before = context_.collector.collections;
        collect_pool();
        ASSERT_EQ(context_.collector.collections, before + 1) << markers;
        EXPECT_EQ(values(*list), expected) << markers;
        item_cell* last = *list;
        while (last->next) last = last->next;
        EXPECT_EQ(reinterpret_cast<item_cell*>(last->node->payload), *list) << markers;
        std::size_t garbage = 30000 * (sizeof(item_cell) + sizeof(decl_node) + sizeof(signal_payload));
        EXPECT_GT(context_.collector.free_bytes, garbage / 2) << markers;
    }
}

// The next block is made ready while chunks are still cut from the current
// one. Making it may move the list of blocks: a chunk cut then still names
// its own block, and records cut from it find their start bits.
TEST_F(PoolTest, AChunkCutAsTheNextBlockIsMadeKeepsItsBlock) {
    const std::vector<pool_block>& blocks = context_.chunk_source.blocks();
    // Small records till the block they come from has the next made ahead.
    auto current_size = [&] {
        auto* probe = static_cast<unsigned char*>(mem_alloc(64));
        for (const pool_block& b : blocks)
            if (probe >= b.base && probe < b.base + b.size) return b.size;
        return std::size_t{0};
    };
    while (current_size() < (std::size_t{4} << 20)) make_garbage(200);
    // Blocks of their own for large records, till the list is full.
    while (blocks.size() < blocks.capacity()) mem_alloc(std::size_t{3} << 20);
    std::size_t full = blocks.size();
    // Then small records till the next block is made.
    std::vector<item_cell*> kept;
    while (blocks.size() == full) kept.push_back(make_list(20));
    kept.push_back(make_list(20));
    for (item_cell* list : kept) EXPECT_EQ(values(list).size(), 20u);
    clear_stack();
    collect_pool();
    for (item_cell* list : kept) EXPECT_EQ(values(list).size(), 20u);
}

// A pool expected to grow large makes every next block ready early (the
// first ones included) and faults pages in further ahead; its records are
// the same.
TEST_F(PoolTest, APoolExpectedToGrowLargeMakesItsBlocksReadyEarly) {
    context_.chunk_source.expect(std::size_t{48} << 20);
    const std::vector<pool_block>& blocks = context_.chunk_source.blocks();
    make_garbage(100);             // past the chunk the pool started with
    EXPECT_EQ(blocks.size(), 2u);  // the first block, and the next made ready
    auto kept = std::make_unique<std::vector<item_cell*>>();
    for (int i = 0; i < 400; ++i) {
        kept->push_back(make_list(100));
        make_garbage(100);
    }
    clear_stack();
    collect_pool();
    for (item_cell* list : *kept) ASSERT_EQ(values(list).size(), 100u);
}

// A collection that is due returns once marked; the sweep goes on beside
// the program, which cuts records from each block's runs once that block is
// swept. Records cut meanwhile, and the structure they join, are kept by
// the collections after, and the figures count every block once the sweep
// is over.
TEST_F(PoolTest, RecordsCutWhileTheSweepGoesOnAreKept) {
    for (unsigned markers : {1u, 4u}) {
        context_.collector.markers = markers;
        context_.collector.budget = 0;
        context_.collector.least_fresh = 0;
        auto list = std::make_unique<item_cell*>(make_list(2000));
        std::vector<int> expected = values(*list);
        for (int round = 0; round < 6; ++round) {
            make_garbage(4000);
            clear_stack();
            int before = context_.collector.collections;
            collect_pool_when_due();
            ASSERT_EQ(context_.collector.collections, before + 1) << markers;
            // Cut at once, while blocks are still being swept.
            item_cell* extra = make_list(50);
            item_cell* tail = extra;
            while (tail->next) tail = tail->next;
            std::vector<int> added = values(extra);
            tail->next = *list;
            *list = extra;
            expected.insert(expected.begin(), added.begin(), added.end());
            ASSERT_EQ(values(*list), expected) << markers << " " << round;
        }
        finish_sweep();
        // The last collection counted the list among what it kept, and the
        // garbage among what it freed.
        EXPECT_GT(context_.collector.live_bytes, expected.size() * sizeof(item_cell)) << markers;
        EXPECT_GT(context_.collector.pool_bytes - context_.collector.live_bytes,
                  std::size_t{4000} * sizeof(item_cell)) << markers;
    }
}

}  // namespace
}  // namespace tarn
