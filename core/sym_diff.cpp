/*
 * Computes a - b for two expression trees by adding the terms of both into one table, those of b
 * with the opposite sign. A recursive walk fills the table; the result is its constant term,
 * accepted only when every symbol's coefficient ends at zero. With 2*n + 7 and 2*n + 3, n gets 2 -
 * 2 = 0 and the constant 7 - 3 = 4.
 */
#include "core/sym_diff.h"

#include <array>
#include <cmath>

#include "core/context.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

constexpr int op_product = 9;
constexpr int op_sum = 13;
constexpr int op_difference = 14;
constexpr int max_symbols = 15;

// The constant term and the coefficients of up to 15 distinct symbols.
struct TermTable {
    int count = 0;
    bool overflow = false;
    std::array<const decl_node*, max_symbols + 1> symbols{};
    std::array<std::int64_t, max_symbols + 2> coefficients{};  // [0]: constant

    void add_symbol_term(const decl_node* symbol, std::int64_t k) {
        int slot = 0;
        while (slot < count && symbols[slot] != symbol) ++slot;
        if (slot == count) {
            symbols[slot] = symbol;
            // The spare element of symbols takes a 16th symbol without a write out of bounds;
            // count then goes back to 15 and the term is dropped, so the overflow flag has to fail
            // the whole result.
            if (++count > max_symbols) {
                count = max_symbols;
                overflow = true;
                return;
            }
        }
        coefficients[slot + 1] += k;
    }
};

bool is_leaf_of(const expr_node* e, int kind) {
    return e && e->op == 0 && e->operand && e->operand->kind == kind;
}

std::int64_t truncated(double v) { return static_cast<std::int64_t>(std::trunc(v)); }

bool collect_terms(TermTable& t, const expr_node* e, bool negate) {
    if (!e) return false;
    switch (e->op) {
    case 0: {
        if (!is_leaf_of(e, kind_constant)) return false;
        std::int64_t v = truncated(static_value(e));
        t.coefficients[0] += negate ? -v : v;
        return true;
    }
    case op_product: {
        const expr_node* factor = e->left;
        const expr_node* symbol = e->right;
        // The constant may stand on either side; two constants or two symbols fail the check
        // below.
        if (!is_leaf_of(factor, kind_constant)) std::swap(factor, symbol);
        if (!is_leaf_of(factor, kind_constant) || !is_leaf_of(symbol, kind_variable)) return false;
        std::int64_t k = truncated(static_value(factor));
        t.add_symbol_term(symbol->operand, negate ? -k : k);
        return true;
    }
    case op_sum: return collect_terms(t, e->left, negate) && collect_terms(t, e->right, negate);
    case op_difference:
        // Only the right operand flips the sign, so nesting works out: in x - (y - z), z is added.
        return collect_terms(t, e->left, negate) && collect_terms(t, e->right, !negate);
    default: return false;  // no other form is linear in the symbols
    }
}

}  // namespace

std::int32_t sym_diff(const expr_node* a, const expr_node* b) {
    TermTable t;
    bool ok = collect_terms(t, a, false) && collect_terms(t, b, true) && !t.overflow;
    for (int i = 1; ok && i <= t.count; ++i)
        if (t.coefficients[i] != 0) ok = false;  // symbols that do not cancel
    if (!ok) {
        core().host->print_error("Internal error: sym_diff");
        return 0;
    }
    return static_cast<std::int32_t>(t.coefficients[0]);
}

}  // namespace tarn
