// Architecture copies of kept instances: one copy per pattern of open
// generics, placed at the top of the design, whose ports are the objects of
// the architecture and the generics given values; a kept instance's block
// names the copy and passes its own objects.
#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/node_flags.h"
#include "core/standard.h"
#include "elaborator/hierarchy/instance_copies.h"
#include "elaborator/hierarchy/instances.h"
#include "elaborator/loading/units.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"
#include "elab_fixture.h"

namespace tarn::elab::testing {
namespace {

// Builds a small design by hand: entity leaf with generics w and n and input a, architecture rtl
// with a signal t and, inside process p, a variable v, and an empty architecture top that receives
// the copies. The tests wrap rtl in instance statements, call the copying functions and read back
// the operands, the copies' ports and top's region. The order of w and n in the generic list fixes
// which association of a map belongs to which.
class InstanceCopiesTest : public ElabTest {
protected:
    InstanceCopiesTest() : ElabTest(true) {
        decl_node* bit = standard().bit_type;
        entity_ = named("leaf", kind_entity, nullptr);
        auto* e = entity_->as<entity_payload>();
        e->region = new_decl_list();
        w_ = generic("w", 1);
        n_ = generic("n", 2);
        e->generics = item_list({w_, n_});
        a_ = named("a", kind_signal, nullptr);
        a_->flags = mode_in | object_flag::interface_object;
        a_->as<signal_payload>()->signal_type = bit;
        e->ports = item_list({a_});

        architecture_ = named("rtl", kind_architecture, nullptr);
        auto* ap = architecture_->as<architecture_payload>();
        ap->entity = entity_;
        ap->region = new_decl_list();
        // t is declared before the process that holds v. A copy lists v ahead of t, because a
        // region keeps its newest declaration first.
        t_ = named("t", kind_signal, ap->region);
        t_->as<signal_payload>()->signal_type = bit;
        decl_node* process = named("p", kind_process, ap->region);
        process->as<process_payload>()->region = new_decl_list();
        v_ = named("v", kind_variable, process->as<process_payload>()->region);
        v_->as<object_payload>()->object_type = bit;
        add_code_unit(new_code_unit(entity_, statement(op_null, nullptr)));
        add_code_unit(new_code_unit(architecture_, statement(op_null, nullptr)));

        top_ = named("top", kind_architecture, nullptr);
        top_->as<architecture_payload>()->region = new_decl_list();
        // The op_null record is the head of the statement list: the blocks of the copies are
        // linked in after it, so the newest one is found at statements->next.
        elab_unit* top = new_code_unit(top_, statement(op_null, nullptr));
        add_code_unit(top);
        elab().state.top_architecture = top;
    }

    decl_node* named(const char* name, int kind, decl_list* into) {
        decl_node* n = new_named_node(lookup_name(name), kind);
        if (into) add_decl(into, n);
        return n;
    }

    decl_node* generic(const char* name, int initial) {
        decl_node* g = named(name, kind_generic_constant, nullptr);
        g->flags = mode_in | object_flag::interface_object;
        g->as<value_record>()->type = standard().integer_subtype;
        g->as<value_record>()->integer = initial;
        return g;
    }

    static stmt_record* statement(int opcode, void* operands) {
        auto* s = alloc_record<stmt_record>();
        s->opcode = opcode;
        s->operands = operands;
        return s;
    }

    // Kind 0 is an actual given by name and kind 3 an open one, which needs no node.
    static decl_node* association(int kind, decl_node* actual = nullptr) {
        decl_node* a = new_anon_node(kind_association);
        a->as<association_payload>()->actual_kind = kind;
        a->as<association_payload>()->actual_name = actual;
        return a;
    }

    // A level-1 statement naming the architecture, with a generic map.
    stmt_record* shared(std::vector<decl_node*> map) {
        decl_node* block = named("u", kind_block, nullptr);
        block->as<block_payload>()->generic_map = item_list(map);
        auto* o = alloc_record<instance_block_operands>();
        // Before copying, node is the architecture itself; copy_bound_architecture() puts the copy
        // in its place.
        o->node = architecture_;
        o->block = block;
        return statement(op_shared_instance, o);
    }

    static std::vector<decl_node*> names_in(decl_list* region) {
        std::vector<decl_node*> out;
        for (decl_cell* c = region->first; c; c = c->next) out.push_back(c->node);
        return out;
    }

    decl_node* entity_ = nullptr;
    decl_node* architecture_ = nullptr;
    decl_node* top_ = nullptr;
    decl_node *w_ = nullptr, *n_ = nullptr, *a_ = nullptr, *t_ = nullptr, *v_ = nullptr;
};

// s1 and s2 give w a value and leave n open, while s3 gives both a value. The two patterns lead to
// two copies, c1 and c3.
TEST_F(InstanceCopiesTest, InstancesLeavingTheSameGenericsOpenShareOneCopy) {
    decl_node* k = named("k", kind_constant, nullptr);
    stmt_record* s1 = shared({association(0, k), association(3)});
    stmt_record* s2 = shared({association(0, k), association(3)});
    stmt_record* s3 = shared({association(0, k), association(0, k)});
    copy_bound_architecture(s1);
    copy_bound_architecture(s2);
    copy_bound_architecture(s3);
    decl_node* c1 = s1->as<instance_block_operands>()->node;
    decl_node* c3 = s3->as<instance_block_operands>()->node;
    EXPECT_EQ(s2->as<instance_block_operands>()->node, c1);
    EXPECT_NE(c3, c1);
    for (decl_node* c : {c1, c3}) {
        EXPECT_EQ(c->kind, kind_block);
        EXPECT_TRUE(c->flags & block_architecture_copy);
        // Neither copy has a generic list, not even c1, whose open n is found among the
        // declarations of its region further down.
        EXPECT_EQ(c->as<block_payload>()->generics, nullptr);
    }
    // The open association is gone from the instance's map.
    EXPECT_EQ(item_nodes(s1->as<instance_block_operands>()->block->as<block_payload>()->generic_map).size(), 1u);

    // Ports: the entity's, the objects of the region in region order (the
    // latest declared first), the generics given values.
    std::vector<decl_node*> p1 = item_nodes(c1->as<block_payload>()->ports);
    std::vector<decl_node*> p3 = item_nodes(c3->as<block_payload>()->ports);
    // c1 has a, v, t and the given w; c3 has n as well. The sizes are asserted since the lines
    // below index into both lists.
    ASSERT_EQ(p1.size(), 4u);
    ASSERT_EQ(p3.size(), 5u);
    std::vector<int> names;
    for (decl_node* p : p3) names.push_back(p->name);
    EXPECT_EQ(names, (std::vector<int>{a_->name, v_->name, t_->name, w_->name, n_->name}));
    // p3[3] is w: a generic with a value reaches the copy as a variable port of the generic's
    // type.
    EXPECT_EQ(p3[3]->kind, kind_variable);
    EXPECT_EQ(p3[3]->as<object_payload>()->object_type, standard().integer_subtype);
    // The ports are nodes of the copy's own. The entity and the architecture have to keep theirs,
    // as further copies are made from them.
    for (decl_node* p : p3) {
        EXPECT_TRUE(p->flags & object_flag::interface_object);
        EXPECT_NE(p, w_);
        EXPECT_NE(p, a_);
        EXPECT_NE(p, t_);
        EXPECT_NE(p, v_);
    }
    // p1[1] is v. An object of the architecture can be both read and written by the statements
    // there, so its port is inout.
    EXPECT_EQ(p1[1]->flags & object_flag::mode_mask, static_cast<unsigned>(mode_inout));
    // The generic left open stays a generic, declared in the copy.
    std::vector<decl_node*> region = names_in(c1->as<block_payload>()->region);
    bool open_generic = false;
    for (decl_node* d : region) open_generic |= d->name == n_->name && d->kind == kind_generic_constant;
    EXPECT_TRUE(open_generic);

    // Both copies sit at the top of the design, newest first.
    EXPECT_EQ(names_in(top_->as<architecture_payload>()->region), (std::vector<decl_node*>{c3, c1}));
    stmt_record* first = elab().state.top_architecture->statements->next;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->as<block_operands>()->block, c3);
    EXPECT_EQ(first->next->as<block_operands>()->block, c1);
    // The sources keep no marks.
    for (decl_node* n : {w_, n_, a_, t_, v_})
        EXPECT_FALSE(n->flags & (flag_replaced | flag_left_shared));
}

// A level-0 block stands round a kept instance. Copying swaps the architecture in the kept
// statement's operands for a copy, and the block's own objects then become actuals in the kept
// instance's port map.
TEST_F(InstanceCopiesTest, AKeptInstanceNamesTheCopyAndPassesItsOwnObjects) {
    decl_node* kept = named("u", kind_block, nullptr);
    kept->flags = block_for_instance | block_kept_instance;
    auto* k = alloc_record<node_pair_operands>();
    k->first = kept;
    k->second = architecture_;
    // The list head comes first and the kept instance follows at next.
    stmt_record* body = statement(op_null, nullptr);
    body->next = statement(op_kept_instance, k);
    decl_node* block = named("u", kind_block, nullptr);
    block->flags = block_for_instance | block_level0;
    auto* b = block->as<block_payload>();
    // Two open associations, for w and n, so neither generic turns into a port of the copy.
    b->generic_map = item_list({association(3), association(3)});
    b->region = new_decl_list();
    // x and y mirror t and v of rtl: a signal in the region and a variable within a process
    // declared after it.
    decl_node* x = named("x", kind_signal, b->region);
    decl_node* local = named("p", kind_process, b->region);
    local->as<process_payload>()->region = new_decl_list();
    decl_node* y = named("y", kind_variable, local->as<process_payload>()->region);
    auto* o = alloc_record<block_operands>();
    o->block = block;
    o->body = body;
    stmt_record* s = statement(op_block, o);

    copy_instance_stmt(s);
    ASSERT_EQ(k->second->kind, kind_block);
    EXPECT_TRUE(k->second->flags & block_architecture_copy);

    item_cell* passed = region_port_assocs(b->region);
    append_port_assocs(s, filter_open(passed));
    std::vector<decl_node*> map = item_nodes(kept->as<block_payload>()->port_map);
    ASSERT_EQ(map.size(), 2u);
    // y comes before x for the same reason that v comes before t among the ports of a copy, so the
    // two orders agree.
    EXPECT_EQ(map[0]->as<association_payload>()->actual_name, y);
    EXPECT_EQ(map[1]->as<association_payload>()->actual_name, x);
}

TEST_F(InstanceCopiesTest, OpenAssociationsAreFilteredOrDroppedAndInstancesUnlinked) {
    decl_node* k = named("k", kind_constant, nullptr);
    item_cell* list = item_list({association(3), association(0, k), association(3)});
    EXPECT_EQ(item_nodes(filter_open(list)).size(), 1u);
    // The source list still has three items, so filter_open() leaves it alone and returns a list
    // of its own. This is checked before drop_open() runs on the same list.
    EXPECT_EQ(item_nodes(list).size(), 3u);
    EXPECT_EQ(item_nodes(drop_open(list)).size(), 1u);

    decl_list* region = new_decl_list();
    decl_node* i = named("i", kind_instance, region);
    decl_node* s = named("s", kind_signal, region);
    // The mark is set beforehand to show that unlinking an instance also clears it, while the
    // signal beside it stays in the region.
    i->flags |= flag_replaced;
    drop_instances(region);
    EXPECT_EQ(names_in(region), std::vector<decl_node*>{s});
    EXPECT_FALSE(i->flags & flag_replaced);
}

}  // namespace
}  // namespace tarn::elab::testing
