// The copy protocol: a copied region and body share nothing mutable with
// their source, references into the region point to the copies, references
// outside stay shared, and no source keeps a mark.
#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "elaborator/copying/copy.h"
#include "elaborator/loading/units.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"
#include "elab_fixture.h"

namespace tarn::elab::testing {
namespace {

// Builds small declaration regions and statement bodies by hand, copies them and compares
// pointers: a differing pointer means a duplicate, an equal one means sharing. The base class is
// asked to build STANDARD as well.
class CopyTest : public ElabTest {
protected:
    CopyTest() : ElabTest(true) {}

    // With a null list the node belongs to no region, which is how the tests make a declaration
    // that lies outside the copied one.
    decl_node* named(const char* name, int kind, decl_list* into) {
        decl_node* n = new_named_node(lookup_name(name), kind);
        if (into) add_decl(into, n);
        return n;
    }

    stmt_record* statement(int opcode, void* operands) {
        auto* s = alloc_record<stmt_record>();
        s->opcode = opcode;
        s->line = 1;
        s->operands = operands;
        return s;
    }

    // A body starts with an op_null head that carries no work, so its first real statement is at
    // head->next. The tests reach into copied bodies the same way.
    stmt_record* list(std::vector<stmt_record*> statements) {
        stmt_record* head = statement(op_null, nullptr);
        stmt_record* last = head;
        // The assignment groups from the right: the statement is linked after the old last one,
        // then becomes the last one.
        for (stmt_record* s : statements) last = last->next = s;
        return head;
    }

    // Builds a waveform with a single element. The target is a bare node while the value is an
    // expression, so the copier has to redirect two different kinds of reference.
    stmt_record* assign(decl_node* target, expr_node* value) {
        auto* o = alloc_record<signal_assignment_operands>();
        o->target = target;
        o->waveform = alloc_record<waveform_element>();
        o->waveform->value = value;
        return statement(op_signal_assignment, o);
    }

    // Gives nodes in list order, which is newest first, as add_decl puts each new declaration in
    // front. A null list gives an empty vector.
    static std::vector<decl_node*> nodes(decl_list* list) {
        std::vector<decl_node*> out;
        for (decl_cell* c = list ? list->first : nullptr; c; c = c->next) out.push_back(c->node);
        return out;
    }

    // Copying leaves flags and a copy pointer on source nodes while it works. Any that remained
    // could send a later copy to the nodes of an earlier one, so both must be gone afterwards.
    static bool unmarked(const std::vector<decl_node*>& sources) {
        for (decl_node* n : sources)
            if ((n->flags & (flag_replaced | flag_left_shared)) || n->copy) return false;
        return true;
    }
};

TEST_F(CopyTest, ReferencesIntoTheRegionPointToTheCopiesAndOthersStayShared) {
    decl_list* region = new_decl_list();
    decl_node* outside = named("outside", kind_signal, nullptr);
    decl_node* s = named("s", kind_signal, region);
    decl_node* k = named("k", kind_constant, region);
    decl_node* process = named("p", kind_process, region);
    // The process has a region of its own, nested in the copied one, so the copy has to descend to
    // reach v.
    process->as<process_payload>()->region = new_decl_list();
    decl_node* v = named("v", kind_variable, process->as<process_payload>()->region);

    // s <= k + v; outside <= s; inside the process.
    expr_node* sum = new_operation(op_add, new_leaf(k), new_leaf(v));
    auto* po = alloc_record<process_operands>();
    po->process = process;
    po->body = list({assign(s, sum), assign(outside, new_leaf(s))});
    stmt_record* body = list({statement(op_process, po)});

    // Includes v, which is only in the nested region, and outside, which is shared, so the check
    // for leftover marks covers both cases.
    std::vector<decl_node*> sources = {s, k, process, v, outside};
    RegionCopy copy = copy_region_and_body(region, body);

    // The order is process, k, s, the reverse of declaration: copies[0] is the process, copies[1]
    // is k and copies[2] is s.
    std::vector<decl_node*> copies = nodes(copy.region);
    ASSERT_EQ(copies.size(), 3u);
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_NE(copies[i], nodes(region)[i]);
        EXPECT_EQ(copies[i]->name, nodes(region)[i]->name);
        // A new node with the old payload would still share mutable data, so the payloads must
        // differ too.
        EXPECT_NE(copies[i]->payload, nodes(region)[i]->payload);
    }
    EXPECT_TRUE(unmarked(sources));
    EXPECT_EQ(nodes(region), (std::vector<decl_node*>{process, k, s}));  // the source is intact

    auto* cp = copy.body->next->as<process_operands>();
    // The statement must name the very process node that is in the copied region, not a second
    // duplicate of it.
    EXPECT_EQ(cp->process, copies[0]);
    decl_list* inner = cp->process->as<process_payload>()->region;
    EXPECT_NE(inner, process->as<process_payload>()->region);
    ASSERT_EQ(nodes(inner).size(), 1u);
    decl_node* v_copy = nodes(inner)[0];
    EXPECT_NE(v_copy, v);

    stmt_record* first = cp->body->next;
    auto* a = first->as<signal_assignment_operands>();
    EXPECT_EQ(a->target, copies[2]);
    expr_node* e = a->waveform->value;
    EXPECT_NE(e, sum);
    EXPECT_EQ(e->left->operand, copies[1]);
    EXPECT_EQ(e->right->operand, v_copy);
    auto* b = first->next->as<signal_assignment_operands>();
    EXPECT_EQ(b->target, outside);                     // outside the region: shared
    EXPECT_EQ(b->waveform->value->operand, copies[2]);  // the same copy again
    // Even a statement whose target stays shared gets its own operand record.
    EXPECT_NE(first->next->operands, po->body->next->next->operands);
}

TEST_F(CopyTest, NamesAndRangesAreDuplicatedWithTheirIndexExpressions) {
    decl_list* region = new_decl_list();
    decl_node* g = named("g", kind_constant, region);
    decl_node* vec = named("vec", kind_signal, nullptr);
    // vec(g) <= vec(g);
    auto make_index = [&]() {
        decl_node* n = new_anon_node(kind_indexed_name);
        n->as<indexed_name_payload>()->prefix = vec;
        auto* cell = alloc_record<expr_cell>();
        cell->expr = new_leaf(g);
        n->as<indexed_name_payload>()->indexes = cell;
        return n;
    };
    decl_node* target = make_index();
    stmt_record* body = list({assign(target, new_leaf(make_index()))});
    RegionCopy copy = copy_region_and_body(region, body);
    decl_node* t = copy.body->next->as<signal_assignment_operands>()->target;
    // The indexed name is in no region and its prefix is outside, yet it must be duplicated
    // because its index refers to g, which is being copied.
    ASSERT_NE(t, target);
    auto* p = t->as<indexed_name_payload>();
    EXPECT_EQ(p->prefix, vec);
    EXPECT_NE(p->indexes, target->as<indexed_name_payload>()->indexes);
    EXPECT_EQ(p->indexes->expr->operand, nodes(copy.region)[0]);
    // The source name must still index by the old g; redirecting it in place would damage later
    // copies.
    EXPECT_EQ(target->as<indexed_name_payload>()->indexes->expr->operand, g);
}

TEST_F(CopyTest, AnAssignmentToAnOpenPortBecomesADroppedStatement) {
    decl_node* open = new_anon_node(kind_signal);
    // The open port is recognised through this node in the context, so the first assignment is to
    // it and the second is an ordinary one.
    context_.state.open_node = open;
    decl_node* s = named("s", kind_signal, nullptr);
    stmt_record* body = list({assign(open, new_leaf(s)), assign(s, new_leaf(s))});
    stmt_record* copy = copy_body(body);
    // The dropped statement keeps its place in the chain: two statements go in and two come out,
    // with only the first opcode changed.
    ASSERT_TRUE(copy->next && copy->next->next);
    EXPECT_EQ(copy->next->opcode, op_dropped_assignment);
    EXPECT_EQ(copy->next->next->opcode, op_signal_assignment);
    EXPECT_EQ(copy->next->next->next, nullptr);
    // A null body still yields a head, so callers can follow next without a null test.
    EXPECT_NE(copy_body(nullptr), nullptr);
}

TEST_F(CopyTest, AnIndexRangeOfExpressionsIsOwnedByEachCopy) {
    decl_list* region = new_decl_list();
    decl_node* n = named("n", kind_constant, region);
    // The index subtype is anonymous and reachable only through the array's index list, so copying
    // the region's declarations alone would miss it.
    decl_node* index = new_anon_node(kind_subtype);
    auto* range = alloc_record<range_record>();
    range->kind = range_expr;
    range->left_expr = new_leaf(n);
    range->right_expr = new_leaf(n);
    index->as<subtype_payload>()->constraint = range;
    decl_node* array = named("t", kind_constrained_array, region);
    auto* cell = alloc_record<item_cell>();
    cell->node = index;
    array->as<array_type_payload>()->indexes = cell;

    RegionCopy one = copy_region_and_body(region, nullptr);
    // A second copy of the same source shows that the first left it reusable, and that the two
    // results do not share the index subtype.
    RegionCopy two = copy_region_and_body(region, nullptr);
    decl_node* t1 = nodes(one.region)[0];
    decl_node* t2 = nodes(two.region)[0];
    decl_node* i1 = t1->as<array_type_payload>()->indexes->node;
    decl_node* i2 = t2->as<array_type_payload>()->indexes->node;
    EXPECT_NE(i1, index);
    EXPECT_NE(i1, i2);
    range_record* r1 = i1->as<subtype_payload>()->constraint;
    EXPECT_NE(r1, range);
    // The array was declared last, so it is entry 0 and n is entry 1. Each range must refer to the
    // n of its own copy.
    EXPECT_EQ(r1->left_expr->operand, nodes(one.region)[1]);
    EXPECT_EQ(i2->as<subtype_payload>()->constraint->left_expr->operand, nodes(two.region)[1]);
    EXPECT_TRUE(unmarked({n, array, index}));
}

TEST_F(CopyTest, MarkedLocalsAloneAreCarriedOver) {
    decl_list* region = new_decl_list();
    decl_node* s = named("s", kind_signal, region);
    decl_node* t = named("t", kind_subtype, region);
    decl_list* copy = copy_decl_list(region, false);
    // Marking selects the signal and passes over the subtype, so copy_marked_list keeps one of the
    // two entries.
    mark_locals(copy);
    decl_list* kept = copy_marked_list(copy);
    ASSERT_EQ(nodes(kept).size(), 1u);
    EXPECT_NE(nodes(kept)[0], s);
    EXPECT_EQ(nodes(kept)[0]->name, s->name);
    EXPECT_TRUE(unmarked({s, t}));
}

TEST_F(CopyTest, ANestedSubprogramIsCopiedWithItsParametersAndItsBodyFound) {
    decl_list* region = new_decl_list();
    decl_node* f = named("f", kind_subprogram, region);
    auto* fp = f->as<subprogram_payload>();
    fp->region = new_decl_list();
    decl_node* x = named("x", kind_variable, fp->region);
    // The parameter x is listed twice, in the subprogram's region and in its parameter list. Both
    // lists must end up with the same copy, or the body would refer to a different parameter.
    fp->parameters = alloc_record<item_cell>();
    fp->parameters->node = x;
    auto* ret = alloc_record<node_expr_operands>();
    ret->expr = new_leaf(x);
    auto* body = alloc_record<subprogram_body_operands>();
    // The body statement names its subprogram, so this reference has to follow the copy as well.
    body->subprogram = f;
    body->body = list({statement(op_return, ret)});
    stmt_record* statements = list({statement(op_subprogram_body, body)});

    RegionCopy copy = copy_region_and_body(region, statements);
    decl_node* g = nodes(copy.region)[0];
    ASSERT_NE(g, f);
    auto* gp = g->as<subprogram_payload>();
    decl_node* y = gp->parameters->node;
    EXPECT_NE(y, x);
    EXPECT_EQ(nodes(gp->region), (std::vector<decl_node*>{y}));
    auto* copied = copy.body->next->as<subprogram_body_operands>();
    EXPECT_EQ(copied->subprogram, g);
    EXPECT_EQ(copied->body->next->as<node_expr_operands>()->expr->operand, y);
    // The copied subprogram must have a unit of its own, holding the copied statements, so that
    // its body can be found from the new node.
    elab_unit* unit = find_unit_of_node(g);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->statements, copied->body);
    EXPECT_TRUE(unmarked({f, x}));
}

TEST_F(CopyTest, AnUncopyableStatementIsAnInternalError) {
    stmt_record* body = list({statement(99, nullptr)});
    // The test host turns the abort after a fatal error into FatalExit, so the failure can be
    // caught here.
    EXPECT_THROW(copy_body(body), FatalExit);
}

}  // namespace
}  // namespace tarn::elab::testing
