// The constant folder and static evaluation on hand-built expression trees.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "core/standard.h"
#include "core/static_eval.h"
#include "core_test_support.h"

namespace tarn {
namespace {

using testing::FatalExit;

// A host whose ranges all descend, for the attributes that ask.
class FolderHost : public testing::RecordingHost {
public:
    // The value 0 answers the question for the direction; for other attributes null means that
    // this host has no value. The 'leftof' case in AttributesOfStaticParameters depends on the
    // answer.
    value_record* attribute_value(int attribute, decl_node*, expr_node*) override {
        if (attribute != id_direction_attribute) return nullptr;
        value_record* v = new_value();
        v->integer = 0;
        return v;
    }
};

// Supplies the standard types the folder looks up and short builders for trees. The builders make
// new nodes on each call, which matters because folding can rewrite a tree in place.
class FolderTest : public testing::CoreTest {
protected:
    FolderTest() {
        // Messages and attribute queries must reach this host, since the tests and
        // EXPECT_FOLDER_FATAL read folder_host_.errors.
        context_.host = &folder_host_;
        // standard() returns a reference to shared cells, so they are cleared first and nothing
        // set by an earlier test remains.
        StandardCells& s = standard();
        s = StandardCells{};
        s.universal_integer_type = type(id_universal_integer, kind_universal_type);
        s.universal_real_type = type(id_universal_real, kind_universal_type);
        s.integer_subtype = subtype(id_integer, s.universal_integer_type);
        s.real_subtype = subtype(id_real, s.universal_real_type);
        s.boolean_type = type(id_boolean, kind_enum_type);
        s.bit_type = type(id_bit, kind_enum_type);
        s.time_type = type(id_time, kind_physical_type);
        // This has to come after integer_subtype is set, because integer() takes that cell as its
        // default type.
        s.one_expr = integer(1);
        bit_vector_ = type(id_bit_vector, kind_unconstrained_array);
        bit_vector_->as<array_type_payload>()->element_type = s.bit_type;
        // A physical type other than time. Its values are held as integers, while time values are
        // held in the real field.
        distance_ = type(get_name_id("distance"), kind_physical_type);
    }

    decl_node* type(int name, int kind) { return new_named_node(name, kind); }
    decl_node* subtype(int name, decl_node* base) {
        decl_node* n = type(name, kind_subtype);
        n->as<subtype_payload>()->base = base;
        return n;
    }
    expr_node* leaf(decl_node* operand) { return new_leaf(operand); }
    expr_node* constant(value_record* v) { return leaf(anonymous_constant(v)); }
    // The kind is left as new_value() gives it, which the tests take to be value_integer. Passing
    // a type makes the same record serve as a boolean or a physical value.
    expr_node* integer(std::int32_t value, decl_node* t = nullptr) {
        value_record* v = new_value();
        v->integer = value;
        v->type = t ? t : standard().integer_subtype;
        return constant(v);
    }
    // Times share the real field and differ by kind and type. Any other kind gets real_subtype,
    // including the value_time_array that one test passes to build an operand no operator takes.
    expr_node* real(double value, int kind = value_real) {
        value_record* v = new_value();
        v->kind = kind;
        v->real = value;
        v->type = kind == value_time ? standard().time_type : standard().real_subtype;
        return constant(v);
    }
    // The argument is in femtoseconds, so 1e6 is 1 ns.
    expr_node* time(double fs) { return real(fs, value_time); }
    expr_node* boolean(bool truth) { return integer(truth, standard().boolean_type); }
    // No type is set here, so a concatenation of texts has to make the type of its result itself.
    expr_node* text(const char* t) {
        value_record* v = new_value();
        v->kind = value_string;
        v->text = const_cast<char*>(t);
        return constant(v);
    }
    expr_node* array(std::vector<std::int32_t> elements) {
        value_record* v = new_value();
        v->kind = value_integer_array;
        v->integer = static_cast<std::int32_t>(elements.size());
        // One element more than needed is requested, so an empty array never asks for zero bytes.
        // The count in integer stays the true size.
        v->integers =
            static_cast<std::int32_t*>(zalloc(sizeof(std::int32_t) * (elements.size() + 1)));
        for (std::size_t i = 0; i < elements.size(); ++i) v->integers[i] = elements[i];
        v->type = bit_vector_;
        return constant(v);
    }
    // Marks the node it is given and returns that same node. The sign is set, not toggled, so
    // applying it twice to one node still leaves it negative.
    expr_node* neg(expr_node* e) {
        e->sign = 1;
        return e;
    }
    // An operator with one operand takes it on the left and keeps a null right side.
    expr_node* op(int number, expr_node* l, expr_node* r = nullptr) {
        return new_operation(number, l, r);
    }
    // The value of a tree that must fold to one constant leaf.
    const value_record* fold(expr_node* e) {
        // Folding may return another node than it was given, so only the returned one is examined.
        expr_node* f = fold_expr(e);
        EXPECT_TRUE(f && f->op == 0 && f->operand && f->operand->kind == kind_constant);
        // EXPECT_TRUE records a failure but carries on, so a tree that did not fold must leave
        // here before its operand is read.
        if (!f || f->op != 0 || !f->operand) return nullptr;
        return f->operand->as<value_record>();
    }

    FolderHost folder_host_;
    decl_node* bit_vector_ = nullptr;
    decl_node* distance_ = nullptr;
};

// fatal() with exactly `message`, as the folder's host saw it.
#define EXPECT_FOLDER_FATAL(statement, message)                      \
    do {                                                             \
        EXPECT_THROW(statement, FatalExit);                          \
        ASSERT_FALSE(folder_host_.errors.empty());                   \
        EXPECT_EQ(folder_host_.errors.back(), std::string(message)); \
    } while (0)

// One row: a tree, the value kind it folds to, the integer or real value,
// the elements of an array value, and the number of counted errors.
struct Row {
    const char* what;
    // A function rather than a finished tree, so each tree is built when its row runs.
    std::function<expr_node*()> tree;
    int kind;
    // One double serves every kind, since it holds any 32-bit integer exactly. For arrays it is
    // the number of elements.
    double value;
    // Left empty, the elements are not compared, and an array row checks only its kind and length.
    std::vector<std::int32_t> elements = {};
    int errors = 0;
};

// Covers signs, wrapping, division by zero, arrays, NaN and mixed operand types. Integer division
// cuts toward zero, rem takes the sign of the left operand and mod that of the right: -7 / 2 is
// -3, -7 rem 2 is -1 and -7 mod 2 is 1.
TEST_F(FolderTest, FoldsEdgeCasesOfEveryOperator) {
    // The least integer is both the wrapped result of sums such as 2147483647 + 1 and the result
    // where a real is outside the integer range or NaN, as in 2 ** 40 or INTEGER(1e10).
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    const std::vector<Row> rows = {
        {"7 / 2", [&] { return op(10, integer(7), integer(2)); }, 0, 3},
        {"-7 / 2", [&] { return op(10, neg(integer(7)), integer(2)); }, 0, -3},
        {"-7 rem 2", [&] { return op(12, neg(integer(7)), integer(2)); }, 0, -1},
        {"7 rem -2", [&] { return op(12, integer(7), neg(integer(2))); }, 0, 1},
        {"-7 mod 2", [&] { return op(11, neg(integer(7)), integer(2)); }, 0, 1},
        {"7 mod -2", [&] { return op(11, integer(7), neg(integer(2))); }, 0, -1},
        {"-4 mod 2", [&] { return op(11, neg(integer(4)), integer(2)); }, 0, 0},
        {"min / -1 wraps", [&] { return op(10, integer(min), integer(-1)); }, 0, min},
        {"min rem -1", [&] { return op(12, integer(min), integer(-1)); }, 0, 0},
        {"min mod -1", [&] { return op(11, integer(min), integer(-1)); }, 0, 0},
        {"2147483647 + 1 wraps", [&] { return op(13, integer(2147483647), integer(1)); }, 0, min},
        {"min - 1 wraps", [&] { return op(14, integer(min), integer(1)); }, 0, 2147483647},
        {"65536 * 65536 wraps", [&] { return op(9, integer(65536), integer(65536)); }, 0, 0},
        {"abs min stays", [&] { return op(6, integer(min)); }, 0, min},
        {"abs -2.5", [&] { return op(6, neg(real(2.5))); }, 2, 2.5},
        {"2 ** 10", [&] { return op(8, integer(2), integer(10)); }, 0, 1024},
        {"2 ** -1", [&] { return op(8, integer(2), neg(integer(1))); }, 0, 0},
        {"2.0 ** -1", [&] { return op(8, real(2.0), neg(integer(1))); }, 2, 0.5},
        {"2 ** 40 out of range", [&] { return op(8, integer(2), integer(40)); }, 0, min},
        {"5 / 0 counts an error", [&] { return op(10, integer(5), integer(0)); }, 0, 1, {}, 1},
        {"5 rem 0 counts an error", [&] { return op(12, integer(5), integer(0)); }, 0, 1, {}, 1},
        {"5.0 / 0.0 counts an error", [&] { return op(10, real(5.0), real(0.0)); }, 2, 1.0, {}, 1},
        {"TRUE nand TRUE", [&] { return op(4, boolean(true), boolean(true)); }, 0, 0},
        {"FALSE nor FALSE", [&] { return op(5, boolean(false), boolean(false)); }, 0, 1},
        {"TRUE xor FALSE", [&] { return op(3, boolean(true), boolean(false)); }, 0, 1},
        {"0101 and 0011",
         [&] {
             return op(1, array({0, 1, 0, 1}), array({0, 0, 1, 1}));
         },
         5,
         4,
         {0, 0, 0, 1}},
        {"0101 or 001",
         [&] {
             // The result has four elements like the left operand. Its last one has no partner on
             // the right and becomes 0, although the left element there is 1.
             return op(2, array({0, 1, 0, 1}), array({0, 0, 1}));
         },
         5,
         4,
         {0, 1, 1, 0}},
        {"not 0101",
         [&] {
             return op(7, array({0, 1, 0, 1}));
         },
         5,
         4,
         {1, 0, 1, 0}},
        {"not TRUE", [&] { return op(7, boolean(true)); }, 0, 0},
        {"abc < abd", [&] { return op(18, text("abc"), text("abd")); }, 0, 1},
        {"ab < abc", [&] { return op(18, text("ab"), text("abc")); }, 0, 1},
        {"bytes compare unsigned", [&] { return op(20, text("\xff"), text("a")); }, 0, 1},
        {"(1, 2) < (1, 2, 3)",
         [&] {
             // All common elements are equal, so the shorter array is the lesser one.
             return op(18, array({1, 2}), array({1, 2, 3}));
         },
         0, 1},
        {"(1, 3) >= (1, 2, 9)",
         [&] {
             // The first difference decides before length does: 3 against 2 makes the left side
             // greater although it is shorter.
             return op(21, array({1, 3}), array({1, 2, 9}));
         },
         0, 1},
        {"text = array of codes",
         [&] {
             // A text compares with an integer array by character code; 97 and 98 are a and b.
             return op(16, text("ab"), array({97, 98}));
         },
         0, 1},
        {"-3 <= 2", [&] { return op(19, neg(integer(3)), integer(2)); }, 0, 1},
        {"1.5 > 2.5", [&] { return op(20, real(1.5), real(2.5)); }, 0, 0},
        {"NaN = NaN", [&] { return op(16, real(NAN), real(NAN)); }, 0, 0},
        {"NaN /= NaN", [&] { return op(17, real(NAN), real(NAN)); }, 0, 1},
        {"NaN < 1.0", [&] { return op(18, real(NAN), real(1.0)); }, 0, 0},
        {"3 * 2.5", [&] { return op(9, integer(3), real(2.5)); }, 2, 7.5},
        {"2.5 * 3", [&] { return op(9, real(2.5), integer(3)); }, 2, 7.5},
        {"physical 10 * 2.5", [&] { return op(9, integer(10, distance_), real(2.5)); }, 0, 25},
        {"2 * 5 ns", [&] { return op(9, integer(2), time(5e6)); }, 1, 1e7},
        {"5 ns / 2", [&] { return op(10, time(5e6), integer(2)); }, 1, 2.5e6},
        {"10 ns / 1 ns", [&] { return op(10, time(1e7), time(1e6)); }, 0, 10},
        {"-5 ns + 10 ns", [&] { return op(13, neg(time(5e6)), time(1e7)); }, 1, 5e6},
        {"-(2 + 3)", [&] { return neg(op(13, integer(2), integer(3))); }, 0, -5},
        {"INTEGER(-2.7)", [&] { return op(30, neg(real(2.7))); }, 0, -2},
        {"INTEGER(1e10)", [&] { return op(30, real(1e10)); }, 0, min},
        {"INTEGER(NaN)", [&] { return op(30, real(NAN)); }, 0, min},
        {"REAL(3)", [&] { return op(31, integer(3)); }, 2, 3.0},
        {"ab & c", [&] { return op(15, text("ab"), text("c")); }, 5, 3, {97, 98, 99}},
        {"(1, 2) & 0.5",
         [&] {
             // One real operand turns the whole result into a real array. The row can check just
             // the length, because its expected elements are integers;
             // CompareArraysAndConcatenationOfReals checks the values.
             return op(15, array({1, 2}), real(0.5));
         },
         4, 3},
        {"pending node", [&] { return neg(op(22, neg(integer(4)))); }, 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The host lives through all rows, so without this the count checked below would include
        // errors of earlier rows.
        folder_host_.errors.clear();
        const value_record* v = fold(row.tree());
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->kind, row.kind);
        if (row.kind == value_integer)
            EXPECT_EQ(v->integer, static_cast<std::int32_t>(row.value));
        else if (row.kind == value_real || row.kind == value_time)
            EXPECT_DOUBLE_EQ(v->real, row.value);
        else
            EXPECT_EQ(v->integer, static_cast<std::int32_t>(row.value));
        if (!row.elements.empty()) {
            // The lengths must agree before the loop indexes the array, hence an assertion that
            // stops the test.
            ASSERT_EQ(v->integer, static_cast<std::int32_t>(row.elements.size()));
            for (std::size_t i = 0; i < row.elements.size(); ++i)
                EXPECT_EQ(v->integers[i], row.elements[i]);
        }
        // A counted error does not end the fold: 5 / 0 adds one message and still yields the
        // constant 1.
        EXPECT_EQ(static_cast<int>(folder_host_.errors.size()), row.errors);
        for (const std::string& e : folder_host_.errors) EXPECT_EQ(e, "C0033 : Divide by Zero");
    }
}

// The types are compared as nodes. A relation gives boolean_type whatever its operands are, and an
// integer times a real is a real.
TEST_F(FolderTest, ResultTypesOfRelationsConversionsAndMixedProducts) {
    EXPECT_EQ(fold(op(16, integer(1), integer(1)))->type, standard().boolean_type);
    EXPECT_EQ(fold(op(30, real(1.0)))->type, standard().integer_subtype);
    EXPECT_EQ(fold(op(31, integer(1)))->type, standard().real_subtype);
    EXPECT_EQ(fold(op(9, integer(3), real(2.5)))->type, standard().real_subtype);
    // The physical operand determines the type, so 10 * 2.5 is 25 of distance_ and not a real.
    EXPECT_EQ(fold(op(9, integer(10, distance_), real(2.5)))->type, distance_);
    EXPECT_EQ(fold(op(9, integer(2), time(1.0)))->type, standard().time_type);
}

// Three characters give the index range 0 to 2. The result type is a new constrained array with
// one dimension, whose index is a subtype of integer_subtype holding that range.
TEST_F(FolderTest, ConcatenationMakesAnIndexRangeFromZero) {
    const value_record* v = fold(op(15, text("ab"), text("c")));
    ASSERT_EQ(v->type->kind, kind_constrained_array);
    const array_type_payload* a = v->type->as<array_type_payload>();
    EXPECT_EQ(a->dimensions, 1);
    const range_record* r = a->indexes->node->as<subtype_payload>()->constraint;
    EXPECT_EQ(r->left_int, 0);
    EXPECT_EQ(r->right_int, 2);
    // The direction is the shared cell itself and not an equal copy, which is why the fixture has
    // to fill in one_expr.
    EXPECT_EQ(r->direction_expr, standard().one_expr);
    EXPECT_EQ(a->indexes->node->as<subtype_payload>()->base, standard().integer_subtype);
}

// These two end in a fatal error, unlike 5 / 0 and 5 rem 0 between integers, which count an error
// and go on. The right operand's kind matters: 5 / 0.0 is fatal, while 5.0 / 0.0 is only counted.
TEST_F(FolderTest, DivisionsThatEndTheCompilation) {
    EXPECT_FOLDER_FATAL(fold_expr(op(11, integer(5), integer(0))), "C0033 : Divide by Zero");
    EXPECT_FOLDER_FATAL(fold_expr(op(10, integer(5), real(0.0))), "C0033 : Divide by Zero");
}

// Such operators come from sources with a type error, which the analyzer
// reports; the fold leaves them as they are. Asked directly, the folder
// still calls them internal errors.
TEST_F(FolderTest, OperatorsOverValuesTheyDoNotTakeAreLeftUnfolded) {
    for (expr_node* e : {op(9, text("a"), text("b")),
                         op(18, real(1.0, value_time_array), real(1.0, value_time_array))}) {
        // Saved before folding, because fold_expr returns the same node and a change made in place
        // would otherwise go unnoticed.
        const int op_code = e->op;
        EXPECT_EQ(fold_expr(e), e);
        EXPECT_EQ(e->op, op_code);
        ASSERT_TRUE(e->left && e->right);
        EXPECT_EQ(e->left->op, 0);
        EXPECT_EQ(e->right->op, 0);
    }
    EXPECT_TRUE(folder_host_.errors.empty());
    const value_record* a = fold(text("a"));
    // The same product of two texts that fold_expr left alone is fatal when handed straight to
    // fold_operation.
    EXPECT_FOLDER_FATAL(fold_operation(9, a, a), "C0034 : Internal error: compactor");
}

// For operators 23 and 26 the fold stops at the node and does not go into the operands: inner
// stays 1 + 2 although it is constant. Compare the next test, where the static side of a sum is
// folded.
TEST_F(FolderTest, UnfoldedOperatorsKeepTheirOperands) {
    expr_node* inner = op(13, integer(1), integer(2));
    expr_node* xnor = op(23, inner, boolean(true));
    EXPECT_EQ(fold_expr(xnor), xnor);
    EXPECT_EQ(xnor->left, inner);
    EXPECT_EQ(inner->op, 13);
    expr_node* shift = op(26, array({1, 0}), integer(1));
    EXPECT_EQ(fold_expr(shift), shift);
}

TEST_F(FolderTest, StaticSideOfAPartlyStaticTreeBecomesAConstant) {
    // A generic has no value yet, so the sum cannot become a constant, but 2 * 3 beside it can.
    decl_node* generic = new_anon_node(kind_generic_constant);
    expr_node* g = leaf(generic);
    expr_node* sum = op(13, g, op(9, integer(2), integer(3)));
    expr_node* folded = fold_expr(sum);
    // The sum is changed in place: same node, same left side, and a right side that is now the
    // leaf 6.
    ASSERT_EQ(folded, sum);
    EXPECT_EQ(sum->left, g);
    ASSERT_EQ(sum->right->op, 0);
    EXPECT_EQ(sum->right->operand->as<value_record>()->integer, 6);
    // A generic leaf alone is not folded, though globally static.
    EXPECT_EQ(fold_expr(g), g);
    // The two checks differ on a generic: static_expr accepts it and locally_static does not.
    EXPECT_TRUE(static_expr(g));
    EXPECT_FALSE(locally_static(g));
}

// Constant operands are not enough for locally_static, which refuses 2 + 3 until it has been
// folded to the leaf 5. static_expr accepts the sum at once.
TEST_F(FolderTest, LocallyStaticOnlyAfterFolding) {
    expr_node* sum = op(13, integer(2), integer(3));
    EXPECT_FALSE(locally_static(sum));
    EXPECT_TRUE(static_expr(sum));
    expr_node* folded = fold_expr(sum);
    EXPECT_TRUE(locally_static(folded));
    EXPECT_EQ(static_value(folded), 5.0);
    // This mode is shared state in core(), and it must be on again when the checks above are done.
    EXPECT_TRUE(core().global_static_mode);
}

TEST_F(FolderTest, SignedConstantLeafGivesANegatedCopy) {
    expr_node* five = integer(5);
    value_record* own = five->operand->as<value_record>();
    // Both number fields are filled so that the test can see the negation reach each of them.
    own->real = 5.0;
    expr_node* signed_five = neg(five);
    // A signed constant leaf stays a leaf; its value reads negated.
    EXPECT_EQ(fold_expr(signed_five), signed_five);
    EXPECT_EQ(static_value(signed_five), -5.0);
    // The sign belongs to the leaf and not to the constant, so the negated value is a separate
    // record and the constant's own one must keep 5.
    value_record* copy = static_constant(signed_five);
    EXPECT_EQ(copy->integer, -5);
    EXPECT_EQ(copy->real, -5.0);
    EXPECT_EQ(own->integer, 5);
    // An unsigned constant operand shares the constant's own record.
    value_record* value = nullptr;
    bool is_static = false;
    compactor(integer(7), &value, &is_static);
    EXPECT_TRUE(is_static);
}

TEST_F(FolderTest, AttributesOfStaticParameters) {
    decl_node* succ = type(id_succ, kind_attribute);
    // Without this flag the attribute counts as a declared one and would not fold.
    succ->flags |= attribute_flag::predefined_attribute;
    decl_node* name = new_anon_node(kind_attribute_name);
    name->as<attribute_name_payload>()->prefix = standard().integer_subtype;
    name->as<attribute_name_payload>()->attribute = succ;
    name->as<attribute_name_payload>()->parameter = integer(5);
    const value_record* v = fold(leaf(name));
    EXPECT_EQ(v->integer, 6);
    // The result has the universal type and not the subtype used as prefix.
    EXPECT_EQ(v->type, standard().universal_integer_type);

    decl_node* leftof = type(id_leftof, kind_attribute);
    leftof->flags |= attribute_flag::predefined_attribute;
    decl_node* down = new_anon_node(kind_attribute_name);
    down->as<attribute_name_payload>()->prefix = standard().integer_subtype;
    down->as<attribute_name_payload>()->attribute = leftof;
    down->as<attribute_name_payload>()->parameter = integer(3);
    // In a descending range the value to the left is the greater one, so 3 gives 4. An ascending
    // range would give 2.
    EXPECT_EQ(fold(leaf(down))->integer, 4);

    // A declared attribute (no predefined flag) is not static.
    decl_node* user = type(id_succ, kind_attribute);
    // It carries the same name as the first attribute, id_succ, so a name alone does not make an
    // attribute foldable.
    decl_node* plain = new_anon_node(kind_attribute_name);
    plain->as<attribute_name_payload>()->attribute = user;
    expr_node* l = leaf(plain);
    EXPECT_EQ(fold_expr(l), l);
    EXPECT_EQ(l->operand, plain);
}

TEST_F(FolderTest, CompareArraysAndConcatenationOfReals) {
    auto values = [&](expr_node* e) { return e->operand->as<value_record>(); };
    // The result is -1, 0 or 1. Equal common elements make the shorter array the lesser; otherwise
    // the first difference decides, and two empty arrays are equal.
    EXPECT_EQ(compare_arrays(values(array({1, 2})), values(array({1, 2, 0}))), -1);
    EXPECT_EQ(compare_arrays(values(array({1, 3})), values(array({1, 2, 9}))), 1);
    EXPECT_EQ(compare_arrays(values(array({})), values(array({}))), 0);
    value_record r{};
    // The result goes into the caller's record, with the integers 1 and 2 converted to reals ahead
    // of 0.5.
    arraycat(&r, values(array({1, 2})), values(real(0.5)));
    ASSERT_EQ(r.kind, value_real_array);
    ASSERT_EQ(r.integer, 3);
    EXPECT_EQ(r.reals[0], 1.0);
    EXPECT_EQ(r.reals[1], 2.0);
    EXPECT_EQ(r.reals[2], 0.5);
}

// fold_range works on the record itself. Once both bounds are constant it stores them as integers
// and changes the kind, so 1 to 2 + 3 becomes 1 to 5.
TEST_F(FolderTest, FoldRangeMakesIntegerBounds) {
    range_record r{};
    r.kind = range_expr;
    r.left_expr = integer(1);
    r.right_expr = op(13, integer(2), integer(3));
    fold_range(&r);
    EXPECT_EQ(r.kind, range_integer);
    EXPECT_EQ(r.left_int, 1);
    EXPECT_EQ(r.right_int, 5);

    // One bound that cannot be folded is enough to keep the expression kind, even though the other
    // is the constant 3.
    range_record g{};
    g.kind = range_expr;
    g.left_expr = leaf(new_anon_node(kind_generic_constant));
    g.right_expr = integer(3);
    fold_range(&g);
    EXPECT_EQ(g.kind, range_expr);
}

// Both functions require a folded leaf with a constant operand. The number at the end of the
// message tells the cases apart: for static_value, 1 is an operator, 2 a constant that is no
// number, 3 an operand that is no constant.
TEST_F(FolderTest, ReaderFailuresAreInternalErrors) {
    EXPECT_FOLDER_FATAL(static_value(op(13, integer(1), integer(2))),
                        "C0034 : Internal error: static_value.1");
    EXPECT_FOLDER_FATAL(static_value(text("x")), "C0034 : Internal error: static_value.2");
    EXPECT_FOLDER_FATAL(static_value(leaf(new_anon_node(kind_signal))),
                        "C0034 : Internal error: static_value.3");
    EXPECT_FOLDER_FATAL(static_constant(op(13, integer(1), integer(2))),
                        "C0034 : Internal error: static_constant.1");
    EXPECT_FOLDER_FATAL(static_constant(leaf(new_anon_node(kind_signal))),
                        "C0034 : Internal error: static_constant.2");
    // A null expression is accepted and gives null back.
    EXPECT_EQ(static_constant(nullptr), nullptr);
}

// A subtype takes the class of its base type, and the class of an array depends on its element
// type.
TEST_F(FolderTest, TypeClasses) {
    StandardCells& s = standard();
    EXPECT_EQ(type_class(s.integer_subtype), value_integer);
    EXPECT_EQ(type_class(s.real_subtype), value_real);
    EXPECT_EQ(type_class(s.time_type), value_time);
    EXPECT_EQ(type_class(bit_vector_), value_integer_array);
    decl_node* reals = type(get_name_id("reals"), kind_unconstrained_array);
    reals->as<array_type_payload>()->element_type = s.real_subtype;
    EXPECT_EQ(type_class(reals), value_time_array);
    EXPECT_EQ(type_class(type(get_name_id("rec"), kind_record_type)), value_record_kind);
    EXPECT_EQ(type_class(type(get_name_id("ptr"), kind_access_type)), value_access);
}

}  // namespace
}  // namespace tarn
