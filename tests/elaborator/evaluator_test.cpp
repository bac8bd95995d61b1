// The elaborator's constant evaluator beside the core's folder on the same
// expressions: where they differ they differ on purpose (division by zero is
// fatal in the evaluator, a counted error with the result 1 in the folder;
// the evaluator short-circuits and/or on booleans, shifts, and gives up on
// "not" of an array).
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/static_eval.h"
#include "elaborator/evaluator/evaluator.h"
#include "elaborator/loading/units.h"
#include "elab_fixture.h"

namespace tarn::elab::testing {
namespace {

using Build = std::function<expr_node*()>;

// Builds expression trees by hand, with no VHDL source, and turns what either engine makes of them
// into a short string. states() and deep() make an enumeration type and a recursive function that
// are kept in the fixture. by_evaluator() and by_folder() take a builder instead of a tree, so
// that each engine works on a tree of its own, and both end in show(), which makes their results
// comparable with the strings of a table row.
class EvaluatorTest : public ElabTest {
public:
    EvaluatorTest() : ElabTest(true) {}

    static expr_node* leaf(value_record* v) { return new_leaf(anonymous_constant(v)); }

    static expr_node* integer(std::int32_t i) {
        return leaf(integer_value(i, standard().integer_subtype));
    }

    static expr_node* real(double x) {
        value_record* v = make_value(value_real, standard().real_subtype);
        v->real = x;
        return leaf(v);
    }

    // False and true are the positions 0 and 1 of the boolean type, which is why boolean rows of
    // the table expect "0" and not "false".
    static expr_node* boolean(bool b) { return leaf(integer_value(b, standard().boolean_type)); }

    static expr_node* text(const char* s) {
        value_record* v = make_value(value_string, standard().string_type);
        v->text = new_text(s);
        v->integer = static_cast<std::int32_t>(std::string(s).size());
        return leaf(v);
    }

    static expr_node* bits(const char* s) {
        value_record* v = make_value(value_integer_array, find_decl(standard().standard_package->as<package_payload>()->region, id_bit_vector));
        v->integer = static_cast<std::int32_t>(std::string(s).size());
        // Room for eight elements is reserved whatever the length of s, so a literal passed here
        // may have at most eight characters; the table's have four.
        v->integers = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * 8));
        // Elements are stored as positions in the bit type: '1' becomes 1 and other characters 0,
        // so "1010" is held as 1, 0, 1, 0.
        for (std::int32_t i = 0; i < v->integer; ++i) v->integers[i] = s[i] == '1';
        return leaf(v);
    }

    static expr_node* op(int code, expr_node* l, expr_node* r = nullptr) {
        return new_operation(code, l, r);
    }

    static expr_node* negative(expr_node* e) {
        e->sign = 1;
        return e;
    }

    // An integer subtype l to r (ascending) or l downto r.
    static decl_node* range(std::int32_t l, std::int32_t r, bool ascending) {
        decl_node* s = new_anon_node(kind_subtype);
        s->as<subtype_payload>()->base = standard().integer_subtype;
        // The direction is held as an expression, one for to and zero for downto. Bounds go in as
        // given, so 1 to 0 and 0 downto 5 make null ranges, for which the table expects the length
        // 0.
        s->as<subtype_payload>()->constraint =
            new_integer_range(l, r, ascending ? standard().one_expr : standard().zero_expr,
                              standard().integer_subtype);
        return s;
    }

    static expr_node* attribute(decl_node* prefix, int id, expr_node* parameter = nullptr) {
        decl_node* name = new_anon_node(kind_attribute_name);
        auto* p = name->as<attribute_name_payload>();
        p->prefix = prefix;
        // The predefined attribute is found in the region of package standard. The kind is tested
        // as well, to pass over a declaration of another kind with the same identifier.
        for (decl_cell* c = standard().standard_package->as<package_payload>()->region->first; c; c = c->next)
            if (c->node->name == id && c->node->kind == kind_attribute) p->attribute = c->node;
        p->parameter = parameter;
        return new_leaf(name);
    }

    // idle, load, run, stop.
    decl_node* states() {
        // One type per fixture: state'pos(run) needs its prefix and its parameter to come from the
        // same type node.
        if (states_) return states_;
        states_ = new_named_node(lookup_name("state"), kind_enum_type);
        // tail points at the link to fill next, so the literals stand in the order of their
        // positions, idle 0 to stop 3. state() counts links and depends on that order.
        item_cell** tail = &states_->as<enum_type_payload>()->literals;
        int position = 0;
        for (const char* name : {"idle", "load", "run", "stop"}) {
            decl_node* literal = new_named_node(lookup_name(name), kind_enum_literal);
            value_record* v = literal->as<value_record>();
            v->integer = position++;
            v->type = states_;
            *tail = alloc_record<item_cell>();
            (*tail)->node = literal;
            tail = &(*tail)->next;
        }
        return states_;
    }

    expr_node* state(int position) {
        item_cell* c = states()->as<enum_type_payload>()->literals;
        while (position-- > 0) c = c->next;
        return new_leaf(c->node);
    }

    // deep(k): 0 for k = 0, else deep(k - 1) + 1; its body is collected.
    expr_node* deep(std::int32_t k) {
        // The function is made on first use. Later calls add just a call node, so every deep(k) of
        // a fixture names the same subprogram, which the count of interpreted calls depends on.
        if (!deep_) {
            deep_ = new_named_node(lookup_name("deep"), kind_subprogram);
            deep_->flags = subprogram_flag::body_read;
            decl_node* formal = new_named_node(lookup_name("k"), kind_variable);
            formal->flags = mode_in | object_flag::interface_object;
            formal->as<object_payload>()->object_type = standard().integer_subtype;
            auto* p = deep_->as<subprogram_payload>();
            p->parameters = alloc_record<item_cell>();
            p->parameters->node = formal;
            p->result_type = standard().integer_subtype;
            auto ret = [](expr_node* e) {
                auto* s = alloc_record<stmt_record>();
                s->opcode = op_return;
                s->operands = alloc_record<node_expr_operands>();
                s->as<node_expr_operands>()->expr = e;
                return s;
            };
            // The first record of a statement list carries no statement: branch->statements and
            // head get no opcode, and the work starts at their next.
            auto* branch = alloc_record<if_branch>();
            branch->condition = op(op_eq, new_leaf(formal), integer(0));
            branch->statements = alloc_record<stmt_record>();
            branch->statements->next = ret(integer(0));
            auto* head = alloc_record<stmt_record>();
            head->next = alloc_record<stmt_record>();
            head->next->opcode = op_if;
            head->next->operands = branch;
            // Reached when k is not 0, since the branch above returns. For k = 2 this gives
            // deep(1) + 1 = (deep(0) + 1) + 1 = 2, so k + 1 calls are nested. call() reads deep_,
            // which has to be set before the body is built.
            head->next->next = ret(op(op_add, call(op(op_sub, new_leaf(formal), integer(1))), integer(1)));
            elab().state.bodies_a.push_front(new_code_unit(deep_, head));
        }
        return call(integer(k));
    }

    // An actual of kind 2 is an expression. The association names no formal, so it goes by
    // position to the single parameter k. deep_ must be set first.
    expr_node* call(expr_node* argument) {
        decl_node* association = new_anon_node(kind_association);
        association->as<association_payload>()->actual_kind = 2;
        association->as<association_payload>()->actual_expr = argument;
        decl_node* c = new_anon_node(kind_call);
        c->as<call_payload>()->subprogram = deep_;
        c->as<call_payload>()->associations = alloc_record<item_cell>();
        c->as<call_payload>()->associations->node = association;
        return new_leaf(c);
    }

    static std::string show(const value_record* v) {
        char buffer[64];
        switch (v->kind) {
        case value_integer: return std::to_string(v->integer);
        // A time is held in real as a count of femtoseconds, and %g shortens it: 5 ns is 5000000
        // fs and prints as 5e+06 fs.
        case value_time:
            std::snprintf(buffer, sizeof buffer, "%g fs", v->real);
            return buffer;
        case value_real:
            std::snprintf(buffer, sizeof buffer, "%g", v->real);
            return buffer;
        case value_string: {
            std::string s = "\"" + std::string(v->text) + "\"";
            // The index range is added only when the type is a constrained array, as for
            // integer'image(-5), whose two characters print as "-5" 1 to 2.
            if (decl_node* t = v->type; t && t->kind == kind_constrained_array) {
                const range_record* r = t->as<array_type_payload>()->indexes->node->as<subtype_payload>()->constraint;
                s += " " + std::to_string(r->left_int) + " to " + std::to_string(r->right_int);
            }
            return s;
        }
        case value_integer_array: {
            std::string s;
            for (std::int32_t i = 0; i < v->integer; ++i) s += std::to_string(v->integers[i]);
            return s;
        }
        default: return "kind " + std::to_string(v->kind);
        }
    }

    // The code of the error printed last, from the captured output.
    static std::string code_in(const std::string& out) {
        // The offset 6 skips "Error " and keeps the C, so five characters give C0033. rfind picks
        // the last error when several were printed.
        auto at = out.rfind("Error C");
        return at == std::string::npos ? "?" : out.substr(at + 6, 5);
    }

    std::string by_evaluator(const Build& build) {
        expr_node* e = build();
        ::testing::internal::CaptureStdout();
        value_record* v = nullptr;
        bool constant = false;
        try {
            // evaluation_entry() returns false when the evaluator gives up, which is a result here
            // and not a failure. v starts null and is read only after true.
            constant = evaluation_entry([&] { v = eval_expr2const(e); });
        } catch (FatalExit&) {
            // Reading the captured text also ends the capture, so both ways out of this method
            // have to do it before the next CaptureStdout().
            return "fatal " + code_in(::testing::internal::GetCapturedStdout());
        }
        ::testing::internal::GetCapturedStdout();
        return constant ? show(v) : "not constant";
    }

    std::string by_folder(const Build& build) {
        expr_node* e = build();
        // The folder can go on after an error, so an error shows in the count. Comparing with the
        // count before the call leaves out errors from earlier work in the fixture.
        const int errors = elab().diagnostics.error_count;
        ::testing::internal::CaptureStdout();
        expr_node* folded = nullptr;
        try {
            folded = fold_expr(e);
        } catch (FatalExit&) {
            return "fatal " + code_in(::testing::internal::GetCapturedStdout());
        }
        std::string out = ::testing::internal::GetCapturedStdout();
        // Three signs that nothing was folded: no readable constant, an operand with a name of its
        // own, or the very node passed in with its operator still on it.
        if (!readable_constant(folded) || folded->operand->name != id_anonymous ||
            (folded == e && e->op != 0))
            return "stays";
        std::string s = show(static_constant(folded));
        // A folded division by zero shows both halves: 1 / 0 becomes the value 1 and a counted
        // error, printed as "1 and C0033".
        if (elab().diagnostics.error_count > errors) s += " and " + code_in(out);
        return s;
    }

    decl_node* states_ = nullptr;
    decl_node* deep_ = nullptr;
};

// build runs once per engine, so it must make a new tree on each run. The last two fields hold the
// exact strings of by_evaluator() and by_folder(): "not constant" for an evaluator that gave up,
// "stays" for an unfolded expression, "fatal" and a code for a FatalExit.
struct Row {
    const char* what;
    std::function<expr_node*(EvaluatorTest&)> build;
    const char* evaluator;
    const char* folder;
};

// Rows built by the fixture (attributes and calls need its nodes).
struct Fixture : EvaluatorTest {
    // googletest declares TestBody() pure virtual; the empty body lets a plain TEST make a fixture
    // as a local variable.
    void TestBody() override {}
};

// The engines agree on integer arithmetic, wrapping included, as long as the divisor is not zero.
// 5 mod 0 is fatal in both, unlike / and rem, which the folder survives. Shifts, 'image, 'value
// and calls are left alone by the folder, while "not" of an array is worked out by the folder
// alone.
TEST(EvaluatorTable, BothEnginesOnTheSameExpressions) {
    using T = EvaluatorTest;
    // Division truncates towards zero, rem takes the sign of the left operand and mod that of the
    // right: -7 / 2 is -3, so -7 rem 2 is -7 + 6 = -1, while -7 mod 2 is -7 + 8 = 1. A negative
    // count shifts the other way, sra repeats the leftmost element, and a count beyond the length
    // leaves zeros, as 1011 sll 9 shows.
    const std::vector<Row> rows = {
        {"7 / 2", [](T&) { return T::op(op_div, T::integer(7), T::integer(2)); }, "3", "3"},
        {"-7 / 2", [](T&) { return T::op(op_div, T::integer(-7), T::integer(2)); }, "-3", "-3"},
        {"7 / -2", [](T&) { return T::op(op_div, T::integer(7), T::integer(-2)); }, "-3", "-3"},
        {"-7 / -2", [](T&) { return T::op(op_div, T::integer(-7), T::integer(-2)); }, "3", "3"},
        {"7 rem 2", [](T&) { return T::op(op_rem, T::integer(7), T::integer(2)); }, "1", "1"},
        {"-7 rem 2", [](T&) { return T::op(op_rem, T::integer(-7), T::integer(2)); }, "-1", "-1"},
        {"7 rem -2", [](T&) { return T::op(op_rem, T::integer(7), T::integer(-2)); }, "1", "1"},
        {"-7 rem -2", [](T&) { return T::op(op_rem, T::integer(-7), T::integer(-2)); }, "-1", "-1"},
        {"7 mod 2", [](T&) { return T::op(op_mod, T::integer(7), T::integer(2)); }, "1", "1"},
        {"-7 mod 2", [](T&) { return T::op(op_mod, T::integer(-7), T::integer(2)); }, "1", "1"},
        {"7 mod -2", [](T&) { return T::op(op_mod, T::integer(7), T::integer(-2)); }, "-1", "-1"},
        {"-7 mod -2", [](T&) { return T::op(op_mod, T::integer(-7), T::integer(-2)); }, "-1", "-1"},
        {"-4 mod 2", [](T&) { return T::op(op_mod, T::integer(-4), T::integer(2)); }, "0", "0"},
        {"4 mod -2", [](T&) { return T::op(op_mod, T::integer(4), T::integer(-2)); }, "0", "0"},
        {"1 / 0", [](T&) { return T::op(op_div, T::integer(1), T::integer(0)); }, "fatal C0033", "1 and C0033"},
        {"5 rem 0", [](T&) { return T::op(op_rem, T::integer(5), T::integer(0)); }, "fatal C0033", "1 and C0033"},
        {"5 mod 0", [](T&) { return T::op(op_mod, T::integer(5), T::integer(0)); }, "fatal C0033", "fatal C0033"},
        {"1.0 / 0.0", [](T&) { return T::op(op_div, T::real(1.0), T::real(0.0)); }, "fatal C0033", "1 and C0033"},
        {"integer'high + 1 wraps", [](T&) { return T::op(op_add, T::integer(2147483647), T::integer(1)); },
         "-2147483648", "-2147483648"},
        {"-(-2147483648) wraps", [](T&) { return T::negative(T::op(op_pending, T::integer(-2147483647 - 1))); },
         "-2147483648", "-2147483648"},
        {"2 ** 10", [](T&) { return T::op(op_pow, T::integer(2), T::integer(10)); }, "1024", "1024"},
        {"2.0 ** 3", [](T&) { return T::op(op_pow, T::real(2.0), T::integer(3)); }, "8", "8"},
        {"7 * 0.5", [](T&) { return T::op(op_mul, T::integer(7), T::real(0.5)); }, "3.5", "3.5"},
        {"1010 sll 1", [](T&) { return T::op(op_sll, T::bits("1010"), T::integer(1)); }, "0100", "stays"},
        {"1010 srl 1", [](T&) { return T::op(op_srl, T::bits("1010"), T::integer(1)); }, "0101", "stays"},
        {"1010 sla 1", [](T&) { return T::op(op_sla, T::bits("1010"), T::integer(1)); }, "0100", "stays"},
        {"1010 sra 1", [](T&) { return T::op(op_sra, T::bits("1010"), T::integer(1)); }, "1101", "stays"},
        {"1011 rol 1", [](T&) { return T::op(op_rol, T::bits("1011"), T::integer(1)); }, "0111", "stays"},
        {"1011 rol -1 is ror 1", [](T&) { return T::op(op_rol, T::bits("1011"), T::integer(-1)); }, "1101", "stays"},
        {"1011 sll -1 is srl 1", [](T&) { return T::op(op_sll, T::bits("1011"), T::integer(-1)); }, "0101", "stays"},
        {"1011 sll 9", [](T&) { return T::op(op_sll, T::bits("1011"), T::integer(9)); }, "0000", "stays"},
        {"not 1010", [](T&) { return T::op(op_not, T::bits("1010")); }, "not constant", "0101"},
        {"false and 1 / 0 > 1", [](T&) {
             // False decides the and, so the evaluator skips the division. The folder works out
             // both sides: 1 / 0 becomes 1 with a counted error, 1 > 1 is false, and the result is
             // 0 and C0033.
             return T::op(op_and, T::boolean(false),
                          T::op(op_gt, T::op(op_div, T::integer(1), T::integer(0)), T::integer(1)));
         }, "0", "0 and C0033"},
        {"true nor 1 / 0 > 1", [](T&) {
             return T::op(op_nor, T::boolean(true),
                          T::op(op_gt, T::op(op_div, T::integer(1), T::integer(0)), T::integer(1)));
         }, "0", "0 and C0033"},
        {"(1 to 0)'length", [](T&) { return T::attribute(T::range(1, 0, true), id_length); }, "0", "0"},
        {"(0 downto 5)'length", [](T&) { return T::attribute(T::range(0, 5, false), id_length); }, "0", "0"},
        {"(7 downto 0)'length", [](T&) { return T::attribute(T::range(7, 0, false), id_length); }, "8", "8"},
        {"(7 downto 0)'left", [](T&) { return T::attribute(T::range(7, 0, false), id_left); }, "7", "7"},
        {"(7 downto 0)'right", [](T&) { return T::attribute(T::range(7, 0, false), id_right); }, "0", "0"},
        {"(7 downto 0)'high", [](T&) { return T::attribute(T::range(7, 0, false), id_high); }, "7", "7"},
        {"(7 downto 0)'low", [](T&) { return T::attribute(T::range(7, 0, false), id_low); }, "0", "0"},
        {"(2 to 9)'left", [](T&) { return T::attribute(T::range(2, 9, true), id_left); }, "2", "2"},
        {"(2 to 9)'high", [](T&) { return T::attribute(T::range(2, 9, true), id_high); }, "9", "9"},
        {"state'pos(run)", [](T& t) { return T::attribute(t.states(), id_pos, t.state(2)); }, "2","stays"},
        {"state'val(3)", [](T& t) { return T::attribute(t.states(), id_val, T::integer(3)); }, "3", "3"},
        {"state'succ(load)", [](T& t) { return T::attribute(t.states(), id_succ, t.state(1)); }, "2","stays"},
        {"state'pred(load)", [](T& t) { return T::attribute(t.states(), id_pred, t.state(1)); }, "0","stays"},
        {"state'right", [](T& t) { return T::attribute(t.states(), id_right); }, "3", "3"},
        {"integer'image(-5)", [](T&) {
             return T::attribute(standard().integer_subtype, id_image, T::integer(-5));
         }, "\"-5\" 1 to 2", "stays"},
        {"time'value(\"5 NS\")", [](T&) { return T::attribute(standard().time_type, id_value, T::text("5 NS")); },
         "5e+06 fs", "stays"},
        {"time'value(\"1.5 ns\")", [](T&) { return T::attribute(standard().time_type, id_value, T::text("1.5 ns")); },
         "1.5e+06 fs", "stays"},
        {"time'value(\"5 xs\")", [](T&) { return T::attribute(standard().time_type, id_value, T::text("5 xs")); },
         "fatal C0233", "stays"},
        {"time'value(\"ns\")", [](T&) { return T::attribute(standard().time_type, id_value, T::text("ns")); },
         "not constant", "stays"},
        {"integer'value(\"  42\")", [](T&) {
             return T::attribute(standard().integer_subtype, id_value, T::text("  42"));
         }, "42", "stays"},
        {"deep(15): 16 calls", [](T& t) { return t.deep(15); }, "15", "stays"},
        {"deep(16): 17 calls", [](T& t) { return t.deep(16); }, "not constant", "stays"},
    };
    for (const Row& row : rows) {
        // states_ and deep_ start null for each row. Within a row the folder works in the same
        // fixture after the evaluator, even when that ended in a FatalExit.
        Fixture t;
        EXPECT_EQ(t.by_evaluator([&] { return row.build(t); }), row.evaluator) << row.what;
        EXPECT_EQ(t.by_folder([&] { return row.build(t); }), row.folder) << row.what;
    }
}

TEST(EvaluatorTable, ACallIsInterpretedOncePerArgumentSet) {
    Fixture t;
    // The first round interprets 11 calls and the other two none, though each round builds a new
    // call node: a result is found again by its argument, not by the node.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.by_evaluator([&] { return t.deep(10); }), "10");
    // deep(10) .. deep(0) once each; the later evaluations use their results.
    EXPECT_EQ(interpreted_calls(), 11);
    // deep(12) and deep(11) are new and deep(10) is already known, so the count grows by two, from
    // 11 to 13.
    EXPECT_EQ(t.by_evaluator([&] { return t.deep(12); }), "12");
    EXPECT_EQ(interpreted_calls(), 13);
}

// The elements are written in the order 1, 0 and must come back in index order, so the choices
// decide the places. Fractions are used because 2.5 and 1.5 would not survive being stored as
// integers.
TEST(EvaluatorTable, NamedRealElementsOfAnAggregateStayReal) {
    Fixture t;
    decl_node* type = new_anon_node(kind_constrained_array);
    auto* a = type->as<array_type_payload>();
    a->dimensions = 1;
    a->element_type = standard().real_subtype;
    a->indexes = alloc_record<item_cell>();
    a->indexes->node = EvaluatorTest::range(0, 1, true);
    decl_node* aggregate = new_anon_node(kind_aggregate);
    aggregate->as<aggregate_payload>()->type = type;
    element_cell** tail = &aggregate->as<aggregate_payload>()->elements;
    for (auto [index, value] : {std::pair{1, 2.5}, std::pair{0, 1.5}}) {
        auto* e = alloc_record<element_cell>();
        e->choices = alloc_record<choice_record>();
        e->choices->kind = choice_name;
        e->choices->name = anonymous_constant(integer_value(index, standard().integer_subtype));
        e->expr = EvaluatorTest::real(value);
        *tail = e;
        tail = &e->next;
    }
    value_record* v = static_array_aggregate(aggregate);
    // The kind tells which array of the value record is filled, and integer holds the element
    // count. Both are asserted because the lines below read reals[0] and reals[1].
    ASSERT_EQ(v->kind, value_real_array);
    ASSERT_EQ(v->integer, 2);
    EXPECT_EQ(v->reals[0], 1.5);
    EXPECT_EQ(v->reals[1], 2.5);
}

}  // namespace
}  // namespace tarn::elab::testing
