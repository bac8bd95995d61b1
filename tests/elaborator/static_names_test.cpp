// Elements and slices of constant aggregates selected in the always-run
// pass, and the EVENT attribute of an aggregate spread over its elements.
#include "core/static_eval.h"
#include "elaborator/evaluator/evaluator.h"
#include "elaborator/walker/static_names.h"
#include "elaborator/walker/walker.h"
#include "elab_fixture.h"

namespace tarn::elab::testing {
namespace {

// Each test builds its trees from fresh nodes, so results are compared by name text or kind and
// not by pointer.
class StaticNamesTest : public ElabTest {
protected:
    StaticNamesTest() : ElabTest(true) { elab().state.pass = 3; }

    static expr_node* integer(std::int32_t i) {
        return new_leaf(anonymous_constant(integer_value(i, standard().integer_subtype)));
    }

    static decl_node* signal(const char* name) {
        decl_node* s = new_named_node(lookup_name(name), kind_signal);
        s->as<signal_payload>()->signal_type = standard().boolean_type;
        return s;
    }

    // (1 => a, 2 => b, 5 => c) of a BOOLEAN array 1 to 5.
    decl_node* aggregate() {
        decl_node* n = new_anon_node(kind_aggregate);
        // tail points at the link to fill next, first the payload's elements and then the next
        // field of the newest cell, so the cells stay in index order without a special case for
        // the first.
        element_cell** tail = &n->as<aggregate_payload>()->elements;
        // Indexes 3 and 4 are left without an association on purpose: the tests select inside this
        // gap to see what happens when a choice is missing.
        for (auto [index, name] : {std::pair{1, "a"}, std::pair{2, "b"}, std::pair{5, "c"}}) {
            auto* e = alloc_record<element_cell>();
            e->choices = alloc_record<choice_record>();
            e->choices->kind = choice_name;
            e->choices->name = anonymous_constant(integer_value(index, standard().integer_subtype));
            e->expr = new_leaf(signal(name));
            *tail = e;
            tail = &e->next;
        }
        return n;
    }

    static decl_node* indexed(decl_node* prefix, std::int32_t i) {
        decl_node* n = new_anon_node(kind_indexed_name);
        n->as<indexed_name_payload>()->prefix = prefix;
        n->as<indexed_name_payload>()->indexes = alloc_record<expr_cell>();
        n->as<indexed_name_payload>()->indexes->expr = integer(i);
        return n;
    }

    // An anonymous node has no text to compare, so its kind number stands in. A plain name as the
    // result therefore shows that a signal took the place of the name that was scanned.
    static std::string name_of(const decl_node* n) {
        return n->name == id_anonymous ? "kind " + std::to_string(n->kind) : get_name(n->name);
    }
};

TEST_F(StaticNamesTest, AnIndexedAggregateGivesTheElementOfThatIndex) {
    // Indexes 2 and 5 match a choice and must give b and c. Index 3 matches none, so the result
    // stays anonymous and is compared by its kind number, which has to follow if the kinds are
    // renumbered.
    for (auto [index, expected] : {std::pair{2, "b"}, std::pair{5, "c"}, std::pair{3, "kind 22"}}) {
        decl_node* name = indexed(aggregate(), index);
        // scan_id takes the address of the pointer, so it can put another node in its place; name
        // must be read again afterwards.
        scan_id(&name);
        EXPECT_EQ(name_of(name), expected) << index;
    }
}

TEST_F(StaticNamesTest, ASliceKeepsTheAssociationsInsideIt) {
    // The slice 4 to 5 covers the single association 5 => c and is expected to become c itself,
    // while 1 to 3 covers two and must stay an anonymous node.
    for (auto [left, right, expected] : {std::tuple{4, 5, "c"}, std::tuple{1, 3, "kind 35"}}) {
        decl_node* slice = new_anon_node(kind_slice_name);
        slice->as<slice_name_payload>()->prefix = aggregate();
        slice->as<slice_name_payload>()->range =
            new_integer_range(left, right, standard().one_expr, standard().integer_subtype);
        scan_id(&slice);
        EXPECT_EQ(name_of(slice), expected) << left << " to " << right;
        // This applies to 1 to 3, where 1 => a and 2 => b remain and 5 => c falls away, hence the
        // count of 2.
        if (slice->kind == kind_aggregate) {
            int count = 0;
            for (element_cell* e = slice->as<aggregate_payload>()->elements; e; e = e->next) ++count;
            EXPECT_EQ(count, 2);
        }
    }
}

TEST_F(StaticNamesTest, TheEventOfAnAggregateIsTheEventOfAnyElement) {
    decl_node* event = new_anon_node(kind_attribute_name);
    event->as<attribute_name_payload>()->prefix = aggregate();
    // The attribute node is looked up in the region of the standard package. Both name and kind
    // must match, as another declaration could share the name.
    for (decl_cell* c = standard().standard_package->as<package_payload>()->region->first; c; c = c->next)
        if (c->node->name == id_event && c->node->kind == kind_attribute)
            event->as<attribute_name_payload>()->attribute = c->node;
    expr_node* e = new_leaf(event);
    push_scope(new_decl_list(), nullptr);
    scan_expr(&e);
    pop_scope();
    // a'EVENT or (b'EVENT or c'EVENT)
    ASSERT_EQ(e->op, op_or);
    EXPECT_EQ(name_of(e->left->operand->as<attribute_name_payload>()->prefix), "a");
    // The assertion ends the test here if the right side is not an operation, before its left and
    // right are dereferenced below.
    ASSERT_EQ(e->right->op, op_or);
    EXPECT_EQ(name_of(e->right->left->operand->as<attribute_name_payload>()->prefix), "b");
    EXPECT_EQ(name_of(e->right->right->operand->as<attribute_name_payload>()->prefix), "c");
}

}  // namespace
}  // namespace tarn::elab::testing
