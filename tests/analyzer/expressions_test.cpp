// Names, expressions, literals, ranges and type declarations, parsed after
// the analyzer's start-up in a region of their own; the tests look at the
// trees, values, ranges and nodes the rules build.
#include <cstring>
#include <string>
#include <vector>

#include "analyzer/driver/driver.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/declarations/scalar_types.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "analyzer_fixture.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn::testing {
namespace {

class ExprTest : public AnalyzerTest {
protected:
    // Starts the analyzer on `text` with STANDARD visible and a fresh
    // region open, as inside an architecture.
    void start_up(std::string_view text, bool vhdl93 = true) {
        // The stop set covers both expressions and declarations, because a test text mixes them,
        // and the semicolon that separates them.
        start_in_region(text, vhdl93);
        set_union(stop_, sets().first_expression, stop_);
        set_union(stop_, sets().first_block_declarative_item, stop_);
        set_add(stop_, tok_eof);
        set_add(stop_, tok_semicolon);
    }

    // Declarative items up to the first token that begins none.
    void declarations() {
        while (set_member(sets().first_block_declarative_item, current_token().kind))
            entity_declarative_item(stop_);
    }

    // Steps over the semicolon behind the expression, so successive calls read successive
    // expressions of the text. The type comes back through the pointer.
    expr_node* expr(decl_node** type) {
        expr_node* e = expression(stop_, type);
        if (current_token().kind == tok_semicolon) next_token();
        return e;
    }

    // Reads the next discrete range and its semicolon, in the same way as expr().
    range_record* range() {
        range_record* r = discrete_range(stop_);
        if (current_token().kind == tok_semicolon) next_token();
        return r;
    }

    decl_node* find(const char* name) { return lookup_ident(get_name_id(name)); }

    // Gives the value only for a leaf, a node with op 0 and an operand. An expression that was not
    // folded to one value gives null, so a test that expects folding fails there.
    static const value_record* value_of(const expr_node* e) {
        return e && e->op == 0 && e->operand ? e->operand->as<value_record>() : nullptr;
    }

    // For an array value the integer field holds the number of elements and integers points to
    // them.
    static std::vector<std::int32_t> elements(const value_record* v) {
        return std::vector<std::int32_t>(v->integers, v->integers + v->integer);
    }

    // Gives the start-up a directory of its own for its files; it is gone before the base fixture
    // is torn down.
    InTempDir dir_;
    LocalSet stop_;
};

TEST_F(ExprTest, SignsOfTermsAndLiterals) {
    start_up("signal x, y : integer; -x * y; -3; -(-3);");
    declarations();
    decl_node* type = nullptr;
    expr_node* product = expr(&type);
    // The minus applies to the whole term: -x * y is -(x * y), so the sign sits on the product and
    // its left operand x has none.
    EXPECT_EQ(product->op, 9);
    EXPECT_EQ(product->sign, 1);
    EXPECT_EQ(product->left->sign, 0);
    expr_node* minus_three = expr(&type);
    // A signed literal stays a leaf with its sign set, and static_value() takes the sign into
    // account. In -(-3) the two signs cancel out.
    ASSERT_EQ(minus_three->op, 0);
    EXPECT_EQ(minus_three->sign, 1);
    EXPECT_EQ(static_value(minus_three), -3.0);
    EXPECT_EQ(static_value(expr(&type)), 3.0);
    EXPECT_EQ(errors(), 0);
}

TEST_F(ExprTest, LiteralsTakeTheirTypeFromTheContext) {
    start_up("type small is range 0 to 15; type ratio is range 0.0 to 1.0; 3; 0.5; 3;");
    declarations();
    decl_node* type = nullptr;
    {
        // The expected type holds for the enclosing block only. Each pair of braces ends one
        // context before the next expression is read.
        ExpectedType context(find("small"));
        expr(&type);
        EXPECT_EQ(type, find("small"));
    }
    {
        ExpectedType context(find("ratio"));
        expr(&type);
        EXPECT_EQ(type, find("ratio"));
    }
    // The same literal 3 as in the first block, now without a context, falls back to INTEGER.
    expr(&type);
    EXPECT_EQ(type, standard().integer_subtype);
}

TEST_F(ExprTest, PhysicalLiterals) {
    start_up(
        "type dist is range 0 to 1000000 units um; mm = 1000 um; m = 1000 mm; end units;"
        " 5 ns; 2 fs; 2.5 um; 3 mm;");
    declarations();
    decl_node* m = find("m");
    ASSERT_EQ(m->kind, kind_secondary_unit);
    // Units are stored in multiples of the primary unit: m is 1000 mm of 1000 um each, which gives
    // 1000000.
    EXPECT_EQ(m->as<unit_payload>()->unit_value, 1000000.0);
    decl_node* type = nullptr;
    const value_record* ns = value_of(expr(&type));
    EXPECT_EQ(ns->kind, value_time);
    // Values of type TIME count femtoseconds in a real: 5 ns is 5000000 fs.
    EXPECT_EQ(ns->real, 5e6);
    EXPECT_EQ(value_of(expr(&type))->real, 2.0);
    const value_record* um = value_of(expr(&type));
    // A value of a declared physical type is an integer count of its primary unit, so 2.5 um
    // becomes 2 and 3 mm becomes 3000.
    EXPECT_EQ(um->kind, value_integer);
    EXPECT_EQ(um->integer, 2);
    EXPECT_EQ(type, find("dist"));
    EXPECT_EQ(value_of(expr(&type))->integer, 3000);
}

TEST_F(ExprTest, BitStringLiterals) {
    start_up("X\"1F\"; O\"7\"; B\"1_0\"; X\"G\";");
    decl_node* type = nullptr;
    // Each digit gives as many bits as its base needs, leading zeros included: four for each of 1
    // and F, three for the octal 7. The underscore in the third literal adds none.
    EXPECT_EQ(elements(value_of(expr(&type))), (std::vector<std::int32_t>{0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(elements(value_of(expr(&type))), (std::vector<std::int32_t>{1, 1, 1}));
    const value_record* b = value_of(expr(&type));
    EXPECT_EQ(elements(b), (std::vector<std::int32_t>{1, 0}));
    EXPECT_TRUE(b->from_literal);
    EXPECT_EQ(errors(), 0);
    // G is no hexadecimal digit. The error count was checked before this call, so the message
    // belongs to this literal alone.
    expr(&type);
    EXPECT_EQ(output(), "t.vhd(1): Error C0132 : Invalid digit for based literal\n");
}

TEST_F(ExprTest, StringLiteralTakesTheRangeOfItsTarget) {
    start_up("signal v : bit_vector(7 downto 0); \"0101\"; \"\";");
    declarations();
    decl_node* type = nullptr;
    decl_node* target = ident_type(find("v"));
    const value_record* v;
    {
        // The context ends with the block, so the empty string further down is read without a
        // target.
        ExpectedType context(target);
        v = value_of(expr(&type));
    }
    EXPECT_EQ(elements(v), (std::vector<std::int32_t>{0, 1, 0, 1}));
    const array_type_payload* a = v->type->as<array_type_payload>();
    EXPECT_EQ(a->element_type, standard().bit_type);
    EXPECT_EQ(a->base_array, find("bit_vector"));
    EXPECT_TRUE(v->type->flags & subtype_flag::constrains_base);
    // The left bound and the direction come from the target, 7 downto, and the length from the
    // literal: four elements end at 7 - 4 + 1 = 4.
    const range_record* r = a->indexes->node->as<subtype_payload>()->constraint;
    EXPECT_EQ(r->left_int, 7);
    EXPECT_EQ(r->right_int, 4);
    EXPECT_EQ(r->direction_expr, standard().zero_expr);
    const value_record* empty = value_of(expr(&type));
    EXPECT_EQ(empty->integer, 0);
    const range_record* e =
        empty->type->as<array_type_payload>()->indexes->node->as<subtype_payload>()->constraint;
    // Without a target the range starts at 1, and no elements make it 1 to 0, a null range.
    EXPECT_EQ(e->left_int, 1);
    EXPECT_EQ(e->right_int, 0);
}

TEST_F(ExprTest, CharactersAbove127HaveTheirOwnLiterals) {
    start_up("'\xe9'; \"a\xff\";");
    decl_node* type = nullptr;
    const value_record* c = value_of(expr(&type));
    // The byte must be taken as unsigned: where char is signed, 0xe9 would otherwise turn into a
    // negative number.
    EXPECT_EQ(c->integer, 0xe9);
    EXPECT_EQ(type->name, id_character);
    EXPECT_EQ(elements(value_of(expr(&type))), (std::vector<std::int32_t>{'a', 0xff}));
    EXPECT_EQ(errors(), 0);
    // The predefined literal found by its name has the same position number as the one that was
    // parsed.
    EXPECT_EQ(lookup_ident(char_literal_id(0xe9, true))->as<value_record>()->integer, 0xe9);
}

TEST_F(ExprTest, LogicalChainsTakeOneOperator) {
    start_up("true and false or true; true xor false xnor true;");
    decl_node* type = nullptr;
    expression(stop_, &type);
    // After "and" the chain does not go on with "or", since VHDL wants parentheses between
    // different logical operators. The rest of this expression is skipped by hand so that the next
    // one starts cleanly.
    EXPECT_EQ(current_token().kind, kw_or);
    while (current_token().kind != tok_semicolon) next_token();
    next_token();
    expr_node* chain = expr(&type);
    EXPECT_EQ(chain->op, 23);  // xnor is not folded, nor what is below it
    // The chain grows to the left: "true xor false" is the left operand of the xnor node.
    EXPECT_EQ(chain->left->op, 3);
}

TEST_F(ExprTest, EnumerationTypes) {
    start_up(
        "type letters is ('a', 'b'); type mixed is (a, 'b'); type state is (idle, busy, done);");
    declarations();
    // The flag needs every literal to be a character; the identifier a in mixed is enough to clear
    // it.
    EXPECT_TRUE(find("letters")->flags & enum_type_flag::character_type);
    EXPECT_FALSE(find("mixed")->flags & enum_type_flag::character_type);
    const item_cell* literals = find("state")->as<enum_type_payload>()->literals;
    ASSERT_NE(literals, nullptr);
    // The list begins with the literal declared last. Position numbers still follow the source:
    // idle is 0, busy 1 and done 2.
    EXPECT_EQ(literals->node->name, get_name_id("done"));
    EXPECT_EQ(literals->node->as<value_record>()->integer, 2);
    EXPECT_EQ(get_length(find("state"), nullptr), 3);
}

TEST_F(ExprTest, IntegerAndFloatingTypesAreSubtypes) {
    start_up("type ten is range 1 to 10; type unit is range 0.0 to 1.0;");
    declarations();
    decl_node* ten = find("ten");
    // A range definition makes no new kind of type: ten is a subtype node whose base is INTEGER
    // and whose constraint holds the bounds, so its length is 10 - 1 + 1 = 10.
    ASSERT_EQ(ten->kind, kind_subtype);
    EXPECT_EQ(ten->as<subtype_payload>()->base, standard().integer_subtype);
    const range_record* r = ten->as<subtype_payload>()->constraint;
    EXPECT_EQ(r->kind, range_integer);
    EXPECT_EQ(r->left_int, 1);
    EXPECT_EQ(r->right_int, 10);
    EXPECT_EQ(get_length(ten, nullptr), 10);
    decl_node* unit = find("unit");
    EXPECT_EQ(unit->as<subtype_payload>()->base, standard().real_subtype);
    EXPECT_EQ(unit->as<subtype_payload>()->constraint->kind, range_real);
}

TEST_F(ExprTest, DiscreteRangesOfTypeMarks) {
    start_up("boolean; time; 0.0 to 1.0;");
    // A type mark alone stands for its full range; for BOOLEAN that is 0 to 1, ascending.
    range_record* b = range();
    EXPECT_EQ(b->left_int, 0);
    EXPECT_EQ(b->right_int, 1);
    EXPECT_EQ(b->direction_expr, standard().one_expr);
    // TIME is not discrete. Its message is compared before the next range is read, as the output
    // only grows.
    range();
    EXPECT_EQ(output(),
              "t.vhd(1): Error C0070 : Improper subtype specified for a discrete range\n");
    // Real bounds are an error too, the second one counted below. The caller still gets an integer
    // range, so it can go on without a null check.
    range_record* real = range();
    EXPECT_EQ(real->kind, range_integer);
    EXPECT_EQ(real->right_int, 0);
    EXPECT_EQ(errors(), 2);
}

TEST_F(ExprTest, EmptyRangeWarnsOnlyForStaticBounds) {
    start_up("constant ten : integer := 10; 10 to 1; ten to 1;");
    declarations();
    range();
    EXPECT_EQ(context_.diagnostics.warning_count, 0);
    range();
    EXPECT_EQ(context_.diagnostics.warning_count, 1);
}

TEST_F(ExprTest, ReverseRangeOfAnEnumerationIndex) {
    start_up(
        "type state is (idle, busy, done); type arr is array (state) of bit;"
        " signal s : arr; s'reverse_range; s'range;");
    declarations();
    // The index runs over positions 0 to 2, so the reversed range is 2 downto 0, with both bounds
    // and direction known at once.
    range_record* r = range();
    EXPECT_EQ(r->kind, range_integer);
    EXPECT_EQ(r->left_int, 2);
    EXPECT_EQ(r->right_int, 0);
    EXPECT_EQ(r->direction_expr, standard().zero_expr);
    range_record* forward = range();
    EXPECT_EQ(forward->left_int, 0);
    EXPECT_EQ(forward->direction_expr, standard().one_expr);
    EXPECT_EQ(errors(), 0);
}

TEST_F(ExprTest, ReverseRangeOfAnUnconstrainedObjectInvertsTheDirection) {
    start_up("p'reverse_range; p'range;");
    // Declared by hand, because the object needs an unconstrained type: its bounds are then
    // unknown and the range has to be built from expressions.
    decl_node* p = declare(get_name_id("p"), kind_signal);
    p->as<signal_payload>()->signal_type = find("bit_vector");
    p->flags |= 0x100 | 1;
    range_record* r = range();
    ASSERT_EQ(r->kind, range_expr);
    ASSERT_NE(r->direction_expr, nullptr);
    // The direction is computed as 1 minus the object's direction attribute, which turns ascending
    // (1) into 0 and descending (0) into 1. The left bound is accordingly taken from the right
    // attribute.
    EXPECT_EQ(r->direction_expr->op, 14);
    EXPECT_EQ(value_of(r->direction_expr->left)->integer, 1);
    const decl_node* direction = r->direction_expr->right->operand;
    EXPECT_EQ(direction->as<attribute_name_payload>()->attribute->name, id_direction_attribute);
    EXPECT_EQ(r->left_expr->operand->as<attribute_name_payload>()->attribute->name, id_right);
    range_record* forward = range();
    // For the forward range the direction is a plain operand and the left attribute supplies the
    // left bound.
    EXPECT_EQ(forward->direction_expr->op, 0);
    EXPECT_EQ(forward->left_expr->operand->as<attribute_name_payload>()->attribute->name, id_left);
}

TEST_F(ExprTest, AttributesOfTypesFold) {
    start_up("type small is range 0 to 15; small'high + integer'low + boolean'length;");
    declarations();
    decl_node* type = nullptr;
    const value_record* v = value_of(expr(&type));
    ASSERT_NE(v, nullptr);
    // All three attributes fold into one value: 15, plus the smallest 32-bit integer, plus 2 for
    // the literals of BOOLEAN. The negative term comes before the 2, so the sum does not overflow.
    EXPECT_EQ(v->integer, 15 + static_cast<std::int32_t>(0x80000000u) + 2);
}

TEST_F(ExprTest, RangeQueries) {
    start_up("type grid is array (1 to 4, 0 to 7) of bit; 3;");
    declarations();
    const StandardCells& s = standard();
    EXPECT_EQ(get_lower(s.boolean_type, nullptr), 0.0);
    EXPECT_EQ(get_upper(s.boolean_type, nullptr), 1.0);
    EXPECT_EQ(get_direction(s.boolean_type, nullptr), 1);
    EXPECT_EQ(get_lower(s.universal_integer_type, nullptr), -2147483648.0);
    // The count multiplies the lengths of both dimensions: 4 * 8 = 32.
    EXPECT_EQ(array_element_count(find("grid")), 32);
    decl_node* type = nullptr;
    expr_node* three = expr(&type);
    // grid has only two dimensions, so asking for the third is reported, and the array itself
    // comes back instead of an index subtype.
    EXPECT_EQ(index_subtype(find("grid"), three), find("grid"));
    EXPECT_EQ(output(), "t.vhd(1): Error C0030 : Invalid dimension in attribute\n");
    // The full range of INTEGER has 2 to the power of 32 values, more than a 32-bit length can
    // hold. The result is 0, with the second error counted below.
    EXPECT_EQ(get_length(s.integer_subtype, nullptr), 0);
    EXPECT_EQ(errors(), 2);
}

TEST_F(ExprTest, TypeAndSubtypeDeclarations) {
    start_up(
        "type cell; type cell is range 0 to 3;"
        " subtype byte is bit_vector(7 downto 0); subtype bits is bit_vector;"
        " subtype flag is boolean; subtype int is integer;"
        " type r is record a, b : integer; s : string; end record;");
    decl_node* incomplete = nullptr;
    // Analyzes just "type cell;", so that the node can be seen while it is still incomplete.
    entity_declarative_item(stop_);
    incomplete = find("cell");
    EXPECT_EQ(incomplete->kind, kind_incomplete_type);
    declarations();
    // The full declaration fills in the same node, so references made to the incomplete type stay
    // valid.
    EXPECT_EQ(find("cell"), incomplete);
    EXPECT_EQ(incomplete->kind, kind_subtype);
    decl_node* byte = find("byte");
    EXPECT_EQ(byte->kind, kind_constrained_array);
    EXPECT_TRUE(byte->flags & subtype_flag::constrains_base);
    decl_node* bits = find("bits");
    EXPECT_EQ(bits->kind, kind_unconstrained_array);
    // A subtype without a constraint shares the payload of its type mark, as do bits here and int
    // below. A change made through one name would therefore show under the other.
    EXPECT_EQ(bits->payload, find("bit_vector")->payload);
    decl_node* flag = find("flag");
    EXPECT_EQ(flag->kind, kind_subtype);
    EXPECT_EQ(flag->as<subtype_payload>()->base, standard().boolean_type);
    EXPECT_EQ(find("int")->payload, standard().integer_subtype->payload);
    const item_cell* elements = find("r")->as<record_type_payload>()->elements;
    ASSERT_NE(elements, nullptr);
    // Record elements stand in source order, unlike the literals of an enumeration type.
    EXPECT_EQ(elements->node->name, get_name_id("a"));
    EXPECT_EQ(elements->next->node->name, get_name_id("b"));
    // Only s, of the unconstrained type STRING, is reported; the other declarations must stay
    // silent.
    EXPECT_EQ(output(),
              "t.vhd(1): Error C0235 : Record elements of an array type must be constrained\n");
}

}  // namespace
}  // namespace tarn::testing
