// Symbolic difference of linear expressions in interface objects.
#include <vector>

#include "core/standard.h"
#include "core/static_eval.h"
#include "core/sym_diff.h"
#include "core_test_support.h"

namespace tarn {
namespace {

// Builds expression trees by hand, so sym_diff runs without a parser. The constructor resets the
// shared standard cells and supplies an integer subtype over a universal type, which k() needs to
// type its constants.
class SymDiffTest : public testing::CoreTest {
protected:
    SymDiffTest() {
        StandardCells& s = standard();
        s = StandardCells{};
        s.universal_integer_type = new_anon_node(kind_universal_type);
        s.integer_subtype = new_anon_node(kind_subtype);
        s.integer_subtype->as<subtype_payload>()->base = s.universal_integer_type;
    }
    expr_node* leaf(decl_node* operand) { return new_leaf(operand); }
    // The value sits in an anonymous constant node, so a literal reaches sym_diff as a leaf, just
    // as a symbol does.
    expr_node* k(std::int32_t value) {
        value_record* v = new_value();
        v->integer = value;
        v->type = standard().integer_subtype;
        return leaf(anonymous_constant(v));
    }
    decl_node* symbol() { return new_anon_node(kind_variable); }
    expr_node* op(int number, expr_node* l, expr_node* r) { return new_operation(number, l, r); }
    expr_node* times(expr_node* l, expr_node* r) { return op(9, l, r); }
    expr_node* plus(expr_node* l, expr_node* r) { return op(13, l, r); }
    expr_node* minus(expr_node* l, expr_node* r) { return op(14, l, r); }
    // n1 * 1 + n2 * 1 + ... over `symbols`.
    expr_node* sum_of(const std::vector<decl_node*>& symbols) {
        // Starting from zero keeps an empty list valid; two symbols a and b give ((0 + 1 * a) + 1
        // * b).
        expr_node* e = k(0);
        for (decl_node* s : symbols) e = plus(e, times(k(1), leaf(s)));
        return e;
    }
    size_t errors() const { return host_.errors.size(); }
};

TEST_F(SymDiffTest, CancellingSymbolsLeaveTheConstantDifference) {
    decl_node* n = symbol();
    EXPECT_EQ(sym_diff(plus(times(k(2), leaf(n)), k(3)), times(k(2), leaf(n))), 3);
    EXPECT_EQ(sym_diff(k(7), k(2)), 5);
    // The coefficient may stand on either side of the symbol: 3 * n - n * 3 cancels inside the
    // left operand, leaving 1.
    EXPECT_EQ(sym_diff(plus(minus(times(k(3), leaf(n)), times(leaf(n), k(3))), k(1)), k(0)), 1);
    expr_node* negative = k(4);
    // A sign of 1 negates the leaf, so this is 1 - (-4) = 5.
    negative->sign = 1;
    EXPECT_EQ(sym_diff(k(1), negative), 5);
    EXPECT_EQ(errors(), 0u);
}

TEST_F(SymDiffTest, SymbolsThatDoNotCancelFailEitherWay) {
    decl_node* n = symbol();
    // Positive residual, negative residual, a bare symbol, a call-like form.
    EXPECT_EQ(sym_diff(times(k(2), leaf(n)), times(k(1), leaf(n))), 0);
    EXPECT_EQ(sym_diff(times(k(1), leaf(n)), times(k(2), leaf(n))), 0);
    EXPECT_EQ(sym_diff(plus(leaf(n), k(3)), k(0)), 0);
    EXPECT_EQ(sym_diff(op(5, k(1), k(2)), k(0)), 0);
    // Zero is also a legitimate difference, so the error count is what tells a failure from equal
    // operands.
    ASSERT_EQ(errors(), 4u);
    for (const std::string& e : host_.errors) EXPECT_EQ(e, "Internal error: sym_diff");
    // A failure leaves nothing behind for the next call.
    EXPECT_EQ(sym_diff(plus(times(k(1), leaf(n)), k(9)), times(k(1), leaf(n))), 9);
    EXPECT_EQ(errors(), 4u);
}

TEST_F(SymDiffTest, AtMostFifteenDistinctSymbols) {
    std::vector<decl_node*> symbols;
    for (int i = 0; i < 15; ++i) symbols.push_back(symbol());
    EXPECT_EQ(sym_diff(plus(sum_of(symbols), k(2)), sum_of(symbols)), 2);
    EXPECT_EQ(errors(), 0u);
    // The sixteenth symbol would cancel too, leaving 2, but the limit counts distinct symbols met,
    // not those left over.
    symbols.push_back(symbol());
    EXPECT_EQ(sym_diff(plus(sum_of(symbols), k(2)), sum_of(symbols)), 0);
    EXPECT_EQ(errors(), 1u);
}

}  // namespace
}  // namespace tarn
