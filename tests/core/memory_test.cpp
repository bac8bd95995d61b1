/*
 * Exercises node and payload creation, payload sizes, pooled memory, and the copying, reversing
 * and freeing of linked lists. The fixture keeps a list of raw blocks and hands them to zfree when
 * a test ends, so a block is registered once, and not at all when the code under test releases it
 * itself. Tests read and set counters and switches through the shared context_.
 */
#include <cstring>
#include <vector>

#include "core_test_support.h"

namespace tarn {
namespace {

using testing::CoreTest;

// Records made here are handed to `owned_` so that the test leaves no leak.
class MemoryTest : public CoreTest {
protected:
    // The body runs before owned_ is destroyed. A block registered twice would be passed to zfree
    // twice.
    ~MemoryTest() override {
        for (void* block : owned_) zfree(block);
    }
    template <class T>
    T* own(T* block) {
        owned_.push_back(block);
        return block;
    }
    // Registers the payload the node has at this moment. If the node gets another payload later,
    // that one has to be registered separately.
    decl_node* own_node(decl_node* node) {
        own(node->payload);
        return own(node);
    }
    std::vector<void*> owned_;
};

TEST_F(MemoryTest, NewNodeTakesCounterOriginAndUnit) {
    context_.object_counter = 40;
    context_.current_origin = 600;
    context_.current_unit = 601;
    decl_node* a = own(new_node());
    decl_node* b = own(new_node());
    // Each node takes the counter's value before it is advanced: from 40 the ids are 40 and 41,
    // and 42 is left for the next node.
    EXPECT_EQ(a->object_id, 40);
    EXPECT_EQ(b->object_id, 41);
    EXPECT_EQ(context_.object_counter, 42);
    EXPECT_EQ(a->origin, 600);
    EXPECT_EQ(a->unit, 601);
    EXPECT_EQ(a->name, 0);
    EXPECT_EQ(a->kind, 0);
    EXPECT_EQ(a->flags, 0u);
    EXPECT_EQ(a->payload, nullptr);
}

TEST_F(MemoryTest, AnonymousNodesGetAZeroPayloadOfTheirKind) {
    decl_node* sub = own_node(new_anon_node(kind_subprogram));
    EXPECT_EQ(sub->name, id_anonymous);
    EXPECT_EQ(sub->kind, kind_subprogram);
    ASSERT_NE(sub->payload, nullptr);
    auto* p = sub->as<subprogram_payload>();
    EXPECT_EQ(p->object_id, 0);
    EXPECT_EQ(p->region, nullptr);
    EXPECT_EQ(p->profile, 0);

    // Kinds without payload keep whatever payload field they had.
    decl_node* placeholder = own(new_anon_node(kind_placeholder));
    EXPECT_EQ(placeholder->payload, nullptr);
    payload_record marker{};
    // marker lives on the stack and is not registered; teardown releases just the node.
    placeholder->payload = &marker;
    alloc_payload(placeholder);
    EXPECT_EQ(placeholder->payload, &marker);
}

TEST_F(MemoryTest, PayloadSizesCoverExactlyTheKindsWithPayload) {
    for (int kind : {0, 1, 12, 45, 46, 55, 60, 63, 65, -1, 66})
        EXPECT_EQ(payload_size(kind), 0u) << kind;
    EXPECT_EQ(payload_size(kind_constant), sizeof(value_record));
    EXPECT_EQ(payload_size(kind_enum_literal), sizeof(value_record));
    EXPECT_EQ(payload_size(kind_generic_constant), sizeof(value_record));
    EXPECT_EQ(payload_size(kind_record_element), sizeof(object_payload));
    EXPECT_EQ(payload_size(kind_library), sizeof(region_payload));
    int with_payload = 0;
    for (int kind = 0; kind < node_kind_count; ++kind) with_payload += payload_size(kind) != 0;
    EXPECT_EQ(with_payload, 45);
}

TEST_F(MemoryTest, CopyPayloadKeepsContentAndObjectId) {
    decl_node* c = own_node(new_anon_node(kind_constant));
    auto* value = c->as<value_record>();
    value->object_id = 77;
    value->kind = value_integer;
    value->integer = 5;
    copy_payload(c);
    // copy_payload has put a new block into c and left the old one alone, and own_node registered
    // just the old one, so the copy needs its own entry.
    auto* copy = own(c->as<value_record>());
    EXPECT_NE(copy, value);
    EXPECT_EQ(copy->object_id, 77);
    EXPECT_EQ(copy->integer, 5);
    copy->integer = 6;
    EXPECT_EQ(value->integer, 5);
}

TEST_F(MemoryTest, PoolAllocationsAreZeroedAndDisjoint) {
    // Small and large requests, across any chunk boundary.
    const std::size_t sizes[] = {3996, 4, 4001, 8, 1, 5000, 12};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t size : sizes) {
        auto* p = static_cast<unsigned char*>(pool_alloc(size));
        ASSERT_NE(p, nullptr);
        // The zero check comes before the fill: if a block reached into an earlier one, it would
        // meet 0xab bytes here.
        for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size;
        std::memset(p, 0xab, size);
        blocks.emplace_back(p, size);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t j = i + 1; j < blocks.size(); ++j) {
            auto [a, an] = blocks[i];
            auto [b, bn] = blocks[j];
            EXPECT_TRUE(a + an <= b || b + bn <= a) << sizes[i] << " overlaps " << sizes[j];
        }
}

TEST_F(MemoryTest, MemAllocFollowsThePoolSwitch) {
    context_.pool_switch = true;
    auto* from_pool = static_cast<unsigned char*>(mem_alloc(16));
    const pool_chunk& chunk = context_.pool;
    EXPECT_TRUE(from_pool >= chunk.base && from_pool < chunk.base + chunk.size);
    context_.pool_switch = false;
    EXPECT_EQ(zalloc(0), nullptr);
}

// tail points at the link to fill next, so the first cell needs no special case and the nodes keep
// their order; no nodes give null. The last link is not written here and relies on zeroed records.
// The id 9 lets a test see that a copy does not take it over.
decl_cell* chain(std::initializer_list<decl_node*> nodes, std::vector<void*>& owned) {
    decl_cell* head = nullptr;
    decl_cell** tail = &head;
    for (decl_node* n : nodes) {
        auto* cell = alloc_record<decl_cell>();
        owned.push_back(cell);
        cell->object_id = 9;
        cell->node = n;
        *tail = cell;
        tail = &cell->next;
    }
    return head;
}

TEST_F(MemoryTest, ListCopyAndReversal) {
    decl_node* a = own(new_node());
    decl_node* b = own(new_node());
    decl_node* c = own(new_node());
    decl_cell* list = chain({a, b, c}, owned_);

    decl_cell* copy = copy_list(list);
    for (decl_cell* cell = copy; cell; cell = cell->next) own(cell);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, list);
    EXPECT_EQ(copy->node, a);
    EXPECT_EQ(copy->object_id, 0);
    EXPECT_EQ(copy->next->node, b);
    EXPECT_EQ(copy->next->next->node, c);
    EXPECT_EQ(copy->next->next->next, nullptr);

    // No new cells are registered for the result, since the reversal relinks the cells of list
    // itself.
    decl_cell* reversed = reverse_list(list);
    EXPECT_EQ(reversed->node, c);
    EXPECT_EQ(reversed->next->node, b);
    EXPECT_EQ(reversed->next->next->node, a);
    EXPECT_EQ(reversed->next->next->next, nullptr);
    EXPECT_EQ(reverse_list(nullptr), nullptr);
}

// The cells, nodes and payloads are not registered with own(): free_node_list releases them, and
// teardown would free them again.
TEST_F(MemoryTest, FreeNodeListReleasesCellsNodesAndPayloads) {
    item_cell* first = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* cell = alloc_record<item_cell>();
        cell->node = new_anon_node(kind_association);
        cell->next = first;
        first = cell;
    }
    free_node_list(first);  // checked for leaks and double frees by the sanitizer build
    free_node_list(nullptr);
}

}  // namespace
}  // namespace tarn
