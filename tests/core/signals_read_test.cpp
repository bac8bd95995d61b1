/*
 * Checks how the signals that an expression reads are collected. name_object reduces a name to the
 * object it denotes, expr_signals walks an expression tree, wait_actual does the same for a list
 * of actuals, and add_signal enters a single name without duplicates. The collecting functions put
 * new entries at the head of a list passed by address, so results are compared newest first and
 * the tests reset the head to null between cases. The trees are built by hand from the fixture's
 * helpers.
 */
#include <string>
#include <vector>

#include "core/signals_read.h"
#include "core/static_eval.h"
#include "writer_test_support.h"

namespace tarn {
namespace {

// A host whose placeholder interface object is its own node.
class SignalsHost : public testing::ScopeHost {
public:
    // Null until the fixture's constructor sets it. Tests compare against this very node to
    // recognise the answer for a name that denotes no object.
    decl_node* placeholder = nullptr;
    decl_node* error_interface() override { return placeholder; }
};

class SignalsReadTest : public testing::CoreTest {
protected:
    SignalsReadTest() {
        context_.host = &host;
        host.placeholder = make(id_anonymous, kind_variable);
    }

    decl_node* make(int name, int kind) { return new_named_node(name, kind); }
    decl_node* signal(const char* text) { return make(lookup_name(text), kind_signal); }
    decl_node* variable(const char* text) { return make(lookup_name(text), kind_variable); }
    // Makes a new node at each call, so two uses of the same attribute share the name id but not
    // the declaration.
    decl_node* attribute(int id) { return make(id, kind_attribute); }

    static expr_node* leaf(decl_node* operand) { return new_leaf(operand); }
    // The operator is passed as its bare number, with the left operand first. That order decides
    // the order of the collected signals.
    static expr_node* op(int number, expr_node* left, expr_node* right) {
        return new_operation(number, left, right);
    }
    // Builds a name with a single index. The cell's next is not set here, so the list ends after
    // it because alloc_record hands out cleared records.
    decl_node* indexed(decl_node* prefix, expr_node* index) {
        decl_node* n = new_anon_node(kind_indexed_name);
        n->as<indexed_name_payload>()->prefix = prefix;
        expr_cell* cell = alloc_record<expr_cell>();
        cell->expr = index;
        n->as<indexed_name_payload>()->indexes = cell;
        return n;
    }
    // A type conversion is built with this too, with a null prefix and its operand as the
    // parameter.
    decl_node* attribute_name(decl_node* prefix, int id, expr_node* parameter = nullptr) {
        decl_node* n = new_anon_node(kind_attribute_name);
        auto* p = n->as<attribute_name_payload>();
        p->prefix = prefix;
        p->attribute = attribute(id);
        p->parameter = parameter;
        return n;
    }
    // The suffix is a name id and not a node, so finding the declaration it selects is left to
    // name_object.
    decl_node* selected(decl_node* prefix, int suffix) {
        decl_node* n = new_anon_node(kind_selected_name);
        n->flags |= 0x1;
        n->as<selected_name_payload>()->prefix = prefix;
        n->as<selected_name_payload>()->suffix = suffix;
        return n;
    }
    // The kind tells which of the other two is used: the tests pass a name with 0 and 1, an
    // expression with 2 and neither with 3, which stands for open.
    decl_node* association(int kind, decl_node* name, expr_node* expr) {
        decl_node* a = new_anon_node(kind_association);
        auto* p = a->as<association_payload>();
        p->actual_kind = kind;
        p->actual_name = name;
        p->actual_expr = expr;
        return a;
    }

    // Copies from the head, so the signal entered last comes first. A null list gives an empty
    // vector.
    static std::vector<decl_node*> nodes(const item_cell* list) {
        std::vector<decl_node*> out;
        for (; list; list = list->next) out.push_back(list->node);
        return out;
    }

    SignalsHost host;
};

TEST_F(SignalsReadTest, NameObjectFollowsPrefixesAliasesAndRegionSelections) {
    decl_node* s = signal("s");
    decl_node* r = signal("r");
    decl_node* i = variable("i");
    // A null name gives the placeholder, not null.
    EXPECT_EQ(name_object(nullptr), host.placeholder);
    EXPECT_EQ(name_object(s), s);
    EXPECT_EQ(name_object(indexed(s, leaf(i))), s);

    decl_node* alias = make(lookup_name("al"), kind_alias);
    // Takes two steps to resolve: from the alias to the indexed name, then from there to its
    // prefix s.
    alias->as<alias_payload>()->aliased_name = indexed(s, leaf(i));
    EXPECT_EQ(name_object(alias), s);

    // r.f selects an element of r; p.x selects the declaration x of p.
    EXPECT_EQ(name_object(selected(r, lookup_name("f"))), r);
    decl_node* package = make(lookup_name("p"), kind_package);
    package->as<package_payload>()->region = alloc_record<decl_list>();
    // The package's region has to be the current scope before x is added, so that x lands where
    // the selection below searches for it.
    host.current = package->as<package_payload>()->region;
    decl_node* x = signal("x");
    host.add_to_scope(x);
    EXPECT_EQ(name_object(selected(package, x->name)), x);
    EXPECT_EQ(name_object(selected(package, lookup_name("missing"))), host.placeholder);

    // A type conversion denotes its operand when that is a leaf.
    EXPECT_EQ(name_object(attribute_name(nullptr, id_conversion_attribute, leaf(s))), s);
    // An operation on two signals is no single object, so the conversion node itself comes back.
    decl_node* conversion =
        attribute_name(nullptr, id_conversion_attribute, op(13, leaf(s), leaf(r)));
    EXPECT_EQ(name_object(conversion), conversion);
    EXPECT_EQ(name_object(attribute_name(s, id_event)), s);
}

TEST_F(SignalsReadTest, ExpressionsListTheirSignalsNewestFirst) {
    decl_node* a = signal("a");
    decl_node* b = signal("b");
    decl_node* i = variable("i");
    item_cell* list = nullptr;
    // a = b(i): the left operand first, each new signal to the front.
    expr_signals(&list, op(16, leaf(a), leaf(indexed(b, leaf(i)))));
    // a is entered first and b is then put before it. The index i is read as well but is a
    // variable, so it leaves no entry.
    EXPECT_EQ(nodes(list), (std::vector<decl_node*>{b, a}));

    // s'STABLE(5 ns) counts as a signal of its own; s'EVENT reads s.
    decl_node* s = signal("s");
    decl_node* stable = attribute_name(s, id_stable, leaf(i));
    list = nullptr;
    expr_signals(&list, op(1, leaf(stable), leaf(attribute_name(s, id_event))));
    // The left operand enters the attribute name itself and not its prefix. The one s in the list
    // comes from the right operand.
    EXPECT_EQ(nodes(list), (std::vector<decl_node*>{s, stable}));

    // s(i to j) with signal bounds lists s, j, i.
    decl_node* si = signal("si");
    decl_node* sj = signal("sj");
    decl_node* slice = new_anon_node(kind_slice_name);
    slice->as<slice_name_payload>()->prefix = s;
    range_record* range = alloc_record<range_record>();
    // Marks the bounds as expressions, held in left_expr and right_expr.
    range->kind = range_expr;
    range->left_expr = leaf(si);
    range->right_expr = leaf(sj);
    slice->as<slice_name_payload>()->range = range;
    list = nullptr;
    expr_signals(&list, leaf(slice));
    // Read from the back, this shows the order of the walk: left bound si, right bound sj, and the
    // prefix s last.
    EXPECT_EQ(nodes(list), (std::vector<decl_node*>{s, sj, si}));

    // Reading a signal twice lists it twice; add_signal keeps one.
    list = nullptr;
    expr_signals(&list, op(13, leaf(a), leaf(a)));
    EXPECT_EQ(nodes(list).size(), 2u);
    list = nullptr;
    // The indexed name is reduced to a before it is entered, so adding a itself next finds it
    // already there. The STABLE name is kept as its own node, and its second addition is dropped
    // in the same way.
    add_signal(indexed(a, leaf(i)), &list);
    add_signal(a, &list);
    add_signal(stable, &list);
    add_signal(stable, &list);
    EXPECT_EQ(nodes(list), (std::vector<decl_node*>{stable, a}));
}

TEST_F(SignalsReadTest, ActualsAndAggregatesListWhatTheyRead) {
    decl_node* a = signal("a");
    decl_node* b = signal("b");
    decl_node* c = signal("c");
    decl_node* v = variable("v");

    decl_node* aggregate = new_anon_node(kind_aggregate);
    // The chain is built from its end, so that the first element can point to the second.
    element_cell* second = alloc_record<element_cell>();
    second->expr = leaf(b);
    element_cell* first = alloc_record<element_cell>();
    first->expr = leaf(a);
    first->next = second;
    aggregate->as<aggregate_payload>()->elements = first;

    // Nested calls read in list order: the outermost cell is the head and the innermost one gets
    // the null end.
    auto cell = [](decl_node* n, item_cell* next) {
        item_cell* c = alloc_record<item_cell>();
        c->node = n;
        c->next = next;
        return c;
    };
    // f(v, open, c + 1, (a, b)) where f's call is itself an actual: the
    // call's actuals are read, a name actual only when it is a signal.
    decl_node* call = new_anon_node(kind_call);
    // Traced in order, v is a variable and open has nothing to read, so neither leaves an entry.
    // The operation enters c, and the aggregate enters a and then b, which gives b, a, c from the
    // head.
    call->as<call_payload>()->associations =
        cell(association(0, v, nullptr),
             cell(association(3, nullptr, nullptr),
                  cell(association(2, nullptr, op(13, leaf(c), leaf(v))),
                       cell(association(2, nullptr, leaf(aggregate)), nullptr))));
    item_cell* list = nullptr;
    expr_signals(&list, leaf(call));
    EXPECT_EQ(nodes(list), (std::vector<decl_node*>{b, a, c}));

    // A name actual of an indexed signal is taken as it is, not reduced.
    list = nullptr;
    // The indexed name is not itself a signal node and adds nothing. The single entry comes from
    // the second actual, which names a directly.
    wait_actual(&list, cell(association(0, indexed(a, leaf(v)), nullptr),
                            cell(association(1, a, nullptr), nullptr)));
    EXPECT_EQ(nodes(list), (std::vector<decl_node*>{a}));

    // Anything but an association, or an unknown actual kind, is fatal.
    list = nullptr;
    // A signal node stands in the list where an association is required.
    EXPECT_THROW(wait_actual(&list, cell(a, nullptr)), testing::FatalExit);
    EXPECT_EQ(host.errors.back(), "C0034 Internal error: wait_actual");
    // Here the association is well formed apart from its kind 9. The two messages differ in the
    // colon and the final ".1", so the exact text shows which check stopped the call.
    EXPECT_THROW(wait_actual(&list, cell(association(9, a, nullptr), nullptr)), testing::FatalExit);
    EXPECT_EQ(host.errors.back(), "C0034 : Internal error: wait_actual.1");
}

}  // namespace
}  // namespace tarn
