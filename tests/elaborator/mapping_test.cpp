// Flattening maps of a block: generics become constants or their actuals,
// ports their actuals, new signals for expressions and conversions, open
// outputs the open node; a generic without static value is a counted error.
#include <algorithm>
#include <string>
#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/node_flags.h"
#include "core/standard.h"
#include "elaborator/hierarchy/mapping.h"
#include "elaborator/walker/node_marks.h"
#include "elab_fixture.h"

namespace tarn::elab::testing {
namespace {

// Calls the mapping functions on generics, ports and associations built by hand, with formals and
// associations paired by position. The outcome is read from three places: copy_word() of a formal,
// which gives the node that stands for it in the flattened block, flag_replaced on the formal, and
// the region and statement list, which receive new declarations and assignments.
class MappingTest : public ElabTest {
protected:
    // map_inst_ports() hands out this shared node for outputs left open, so it has to exist before
    // a test maps ports.
    MappingTest() : ElabTest(true) { elab().state.open_node = new_anon_node(kind_variable); }

    expr_node* number(int v) {
        decl_node* literal = new_anon_node(kind_constant);
        auto* value = literal->as<value_record>();
        value->kind = value_integer;
        value->integer = v;
        value->type = standard().integer_subtype;
        return new_leaf(literal);
    }

    // A null initial leaves the generic without a default, so its value has to come from the map.
    decl_node* generic(const char* name, expr_node* initial) {
        decl_node* g = new_named_node(lookup_name(name), kind_generic_constant);
        g->flags = mode_in | object_flag::interface_object;
        g->as<value_record>()->type = standard().integer_subtype;
        g->as<value_record>()->expr = initial;
        return g;
    }

    decl_node* port(const char* name, int mode, decl_node* type) {
        decl_node* p = new_named_node(lookup_name(name), kind_signal);
        p->flags = static_cast<std::uint32_t>(mode) | object_flag::interface_object;
        p->as<signal_payload>()->signal_type = type;
        return p;
    }

    decl_node* signal(const char* name, decl_node* type) {
        decl_node* s = new_named_node(lookup_name(name), kind_signal);
        s->as<signal_payload>()->signal_type = type;
        return s;
    }

    decl_node* by_name(decl_node* actual) {
        decl_node* a = new_anon_node(kind_association);
        a->as<association_payload>()->actual_kind = 0;
        a->as<association_payload>()->actual_name = actual;
        return a;
    }

    // Kind 2 is an actual given as an expression, where by_name() uses 0 and open() uses 3. The
    // tests pass a null type for generics and the port's type for ports.
    decl_node* by_expression(expr_node* e, decl_node* type) {
        decl_node* a = new_anon_node(kind_association);
        a->as<association_payload>()->actual_kind = 2;
        a->as<association_payload>()->actual_expr = e;
        a->as<association_payload>()->actual_type = type;
        return a;
    }

    decl_node* open() {
        decl_node* a = new_anon_node(kind_association);
        a->as<association_payload>()->actual_kind = 3;
        return a;
    }

    static std::vector<decl_node*> nodes(decl_list* list) {
        std::vector<decl_node*> out;
        for (decl_cell* c = list->first; c; c = c->next) out.push_back(c->node);
        return out;
    }

    static int value_of(decl_node* constant) {
        EXPECT_EQ(constant->kind, kind_constant);
        return constant->as<value_record>()->integer;
    }

    // Makes the bit array type left downto 0, with zero as the direction: bits(3) has the four
    // elements 3 to 0. Each call makes a new type node, so two objects built with bits(3) share
    // the range but not the type.
    decl_node* bits(int left) {
        auto* r = alloc_record<range_record>();
        r->kind = range_integer;
        r->left_int = left;
        r->right_int = 0;
        r->direction_expr = standard().zero_expr;
        r->range_type = standard().integer_subtype;
        decl_node* index = new_anon_node(kind_subtype);
        index->as<subtype_payload>()->base = standard().integer_subtype;
        index->as<subtype_payload>()->constraint = r;
        decl_node* array = new_anon_node(kind_constrained_array);
        auto* a = array->as<array_type_payload>();
        a->dimensions = 1;
        a->element_type = standard().bit_type;
        a->indexes = item_list({index});
        return array;
    }
};

// w gets 2 + 3 = 5 from its expression, n is replaced by the node k itself, and d, left open,
// falls back on its default 7.
TEST_F(MappingTest, GenericsTakeConstantsOfStaticActualsAndDefaultsAndNamedActuals) {
    decl_list* region = new_decl_list();
    decl_node* k = generic("k", nullptr);
    decl_node* w = generic("w", nullptr);
    decl_node* n = generic("n", nullptr);
    decl_node* d = generic("d", number(7));
    item_cell* map = item_list({by_expression(new_operation(op_add, number(2), number(3)), nullptr),
                            by_name(k), open()});
    map_inst_generics(lookup_name("u"), item_list({w, n, d}), map, region);

    // New constants are made for w and d; n needs none, as k itself stands for it.
    ASSERT_EQ(nodes(region).size(), 2u);
    EXPECT_EQ(copy_word(w)->name, w->name);
    EXPECT_EQ(value_of(copy_word(w)), 5);
    EXPECT_EQ(copy_word(n), k);
    EXPECT_EQ(value_of(copy_word(d)), 7);
    for (decl_node* g : {w, n, d}) EXPECT_TRUE(g->flags & flag_replaced);
    EXPECT_EQ(elab().diagnostics.error_count, 0);
}

// An actual that reads a signal has no static value, and w has no default. The formal must then
// stay as it was, with no mark and no replacement, and the region must not receive a constant.
TEST_F(MappingTest, AGenericWithoutStaticValueIsACountedErrorAndKeepsNoMark) {
    decl_list* region = new_decl_list();
    decl_node* w = generic("w", nullptr);
    decl_node* s = signal("s", standard().integer_subtype);
    ::testing::internal::CaptureStdout();
    map_inst_generics(lookup_name("u"), item_list({w}), item_list({by_expression(new_leaf(s), nullptr)}),
                      region);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error C0232 : Unable to statically determine value of generic w of u.\n");
    EXPECT_EQ(elab().diagnostics.error_count, 1);
    EXPECT_FALSE(w->flags & flag_replaced);
    EXPECT_EQ(copy_word(w), nullptr);
    EXPECT_TRUE(nodes(region).empty());
}

// Five ports for five cases: a takes a signal, b the expression 1, y and c are an output and an
// input left open, and v takes a signal of a constrained array type.
TEST_F(MappingTest, PortsTakeActualsSignalsForExpressionsAndTheOpenNode) {
    decl_list* region = new_decl_list();
    decl_node* bit = standard().bit_type;
    decl_node* a = port("a", mode_in, bit);
    decl_node* b = port("b", mode_in, bit);
    decl_node* y = port("y", mode_out, bit);
    decl_node* c = port("c", mode_in, bit);
    decl_node* v = port("v", mode_in, bits(3));
    decl_node* s = signal("s", bit);
    decl_node* wide = signal("wide", bits(3));
    // A blank record serves as list head; an assignment made by the mapping would be linked in at
    // next.
    stmt_record* body = alloc_record<stmt_record>();
    map_inst_ports(item_list({a, b, y, c, v}),
                   item_list({by_name(s), by_expression(number(1), bit), open(), open(), by_name(wide)}),
                   region, body);

    EXPECT_EQ(copy_word(a), s);
    ASSERT_NE(copy_word(b), nullptr);
    EXPECT_EQ(copy_word(b)->kind, kind_signal);
    EXPECT_EQ(copy_word(b)->name, b->name);
    // The expression is constant, so it becomes the default value of the new signal and needs no
    // assignment, which is why body->next is null further down.
    EXPECT_NE(copy_word(b)->as<signal_payload>()->default_value, nullptr);
    EXPECT_EQ(copy_word(y), elab().state.open_node);
    // An input left open stays an object of the block, no longer a port.
    EXPECT_EQ(copy_word(c), nullptr);
    EXPECT_FALSE(c->flags & (flag_replaced | object_flag::interface_object));
    // A constrained array port is read through an alias of its own range.
    ASSERT_NE(copy_word(v), nullptr);
    EXPECT_EQ(copy_word(v)->kind, kind_alias);
    EXPECT_EQ(copy_word(v)->as<alias_payload>()->aliased_name, wide);
    std::vector<decl_node*> declared = nodes(region);
    EXPECT_EQ(std::count(declared.begin(), declared.end(), copy_word(b)), 1);
    // c is declared in the region itself, whereas b is there through the signal made for it.
    EXPECT_EQ(std::count(declared.begin(), declared.end(), c), 1);
    EXPECT_EQ(body->next, nullptr);

    // a was replaced by s, so drop_replaced() has to take it out again once it is put in the
    // region.
    add_decl(region, a);
    drop_replaced(region);
    declared = nodes(region);
    EXPECT_EQ(std::count(declared.begin(), declared.end(), a), 0);
}

// The port y is a bit and the actual t a boolean, joined by to_bool. The mapping makes a signal of
// the port's type for the block to drive and adds an assignment that passes it through the
// function to t.
TEST_F(MappingTest, AFormalConversionDrivesTheActualFromASignalOfThePortsType) {
    decl_list* region = new_decl_list();
    decl_node* bit = standard().bit_type;
    decl_node* y = port("y", mode_out, bit);
    decl_node* t = signal("t", standard().boolean_type);
    // A bare node is enough, since the mapping builds a call to the function and does not need its
    // body.
    decl_node* f = new_named_node(lookup_name("to_bool"), kind_subprogram);
    decl_node* a = by_name(t);
    a->flags |= association_flag::formal_conversion;
    a->as<association_payload>()->formal = alloc_record<formal_record>();
    a->as<association_payload>()->formal->form = 1;
    a->as<association_payload>()->formal->conversion = f;
    stmt_record* body = alloc_record<stmt_record>();
    item_cell* map = item_list({a});
    map_inst_ports(item_list({y}), map, region, body);

    ASSERT_NE(body->next, nullptr);
    EXPECT_EQ(body->next->opcode, op_conditional_assignment);
    auto* o = body->next->as<conditional_assignment_operands>();
    EXPECT_EQ(o->target, t);
    decl_node* call = o->waveforms->waveform->value->operand;
    ASSERT_EQ(call->kind, kind_call);
    EXPECT_EQ(call->as<call_payload>()->subprogram, f);
    decl_node* own = call->as<call_payload>()->associations->node->as<association_payload>()->actual_name;
    EXPECT_EQ(own->name, y->name);
    // Inside the block, y now stands for the new signal, so whatever drove the port drives the
    // argument of the conversion.
    EXPECT_EQ(copy_word(y), own);
    // The list cell now holds a changed association with the new signal as its actual, so
    // map->node is no longer a.
    EXPECT_EQ(map->node->as<association_payload>()->actual_name, own);
    EXPECT_EQ(a->as<association_payload>()->actual_name, t);  // the source map is left alone
}

}  // namespace
}  // namespace tarn::elab::testing
