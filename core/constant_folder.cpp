// The constant folder: evaluates the static parts of an expression tree.
#include <cmath>
#include <cstring>

#include "core/context.h"
#include "core/files.h"
#include "core/host.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// An operator applied to a value it does not take: an expression with a
// type error the analyzer reports by itself. The fold gives up on it.
struct operand_mismatch {};

// Leaves the current fold by exception, so the half-built result is dropped and whichever of
// compactor or fold_operation started the fold decides what happens next. Being noreturn, it can
// end a branch that sets no result, as the default case of fold_relational does with `truth`.
[[noreturn]] void bad_operand() { throw operand_mismatch{}; }

// Prints the message and returns, unlike the calls to fatal with the same text. The caller
// therefore has to put a substitute in the result; the folds here use 1.
void divide_by_zero() { core().host->print_error("C0033 : Divide by Zero"); }

// Both kinds keep their number in the `real` field, which is why the folds treat them alike.
bool is_real_kind(int kind) { return kind == value_time || kind == value_real; }

// Lets an integer operand be mixed with a time or real one. Any kind other than integer is read
// through `real`, so callers check the kind first where it matters.
double as_real(const value_record* v) { return v->kind == value_integer ? v->integer : v->real; }

// Copies only kind and type. The number or the elements are left for the caller to fill, and the
// operand itself is not changed.
value_record* result_like(const value_record* model) {
    value_record* r = new_value();
    r->kind = model->kind;
    r->type = model->type;
    return r;
}

// Truth values are integer records, 1 for true and 0 for false, so the result of a comparison can
// be an operand of fold_logical or fold_not.
value_record* boolean_value(bool truth) {
    value_record* r = new_value();
    r->kind = value_integer;
    r->integer = truth ? 1 : 0;
    r->type = standard().boolean_type;
    return r;
}

value_record* fold_logical(int op, const value_record* l, const value_record* r) {
    value_record* v = result_like(l);
    if (l->kind == value_integer) {
        v->integer = logical_bits(op, l->integer, r->integer);
    } else if (l->kind == value_integer_array) {
        std::int32_t nl = element_count(l),
                     nr = r->kind == value_integer_array ? element_count(r) : 0;
        std::int32_t n = nl > nr ? nl : nr;
        v->integer = n;
        // Asks for at least one element, so an empty array does not lead to a request for zero
        // bytes.
        v->integers = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * (n > 0 ? n : 1)));
        for (std::int32_t i = 0; i < nl && i < nr; ++i)
            v->integers[i] = logical_bits(op, l->integers[i], r->integers[i]);
    } else {
        bad_operand();
    }
    return v;
}

value_record* fold_abs(const value_record* l) {
    value_record* v = result_like(l);
    if (l->kind == value_integer)
        v->integer = l->integer < 0 ? wrap_neg(l->integer) : l->integer;
    else if (is_real_kind(l->kind))
        v->real = std::fabs(l->real);
    else
        bad_operand();
    return v;
}

// Logical, not bitwise: zero gives 1 and any other number gives 0, so 5 becomes 0 rather than -6.
// Arrays are treated element by element in a new array, leaving the operand's elements alone.
value_record* fold_not(const value_record* l) {
    value_record* v = result_like(l);
    if (l->kind == value_integer) {
        v->integer = l->integer == 0 ? 1 : 0;
    } else if (l->kind == value_integer_array) {
        std::int32_t n = element_count(l);
        v->integer = n;
        v->integers = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * (n > 0 ? n : 1)));
        for (std::int32_t i = 0; i < n; ++i) v->integers[i] = l->integers[i] == 0 ? 1 : 0;
    } else {
        bad_operand();
    }
    return v;
}

value_record* fold_pow(const value_record* l, const value_record* r) {
    value_record* v = result_like(l);
    double exponent = r->kind == value_integer ? r->integer : 0;
    // The power is computed in double even for an integer base and converted back at the end; 2 to
    // the power -1 is 0.5 before real_to_integer sees it.
    if (l->kind == value_integer)
        v->integer = real_to_integer(std::pow(static_cast<double>(l->integer), exponent));
    else if (is_real_kind(l->kind))
        v->real = std::pow(l->real, exponent);
    else
        bad_operand();
    return v;
}

// Follows subtypes down to the type they are based on, so a subtype of a physical type counts as
// physical. No type at all gives false.
bool physical_type(const decl_node* type) {
    while (type && type->kind == kind_subtype && type->as<subtype_payload>()->base)
        type = type->as<subtype_payload>()->base;
    return type && type->kind == kind_physical_type;
}

// Multiplication is the one fold that may take its result type from the right operand. Kind and
// type are settled first, then the number is computed to suit that kind.
value_record* fold_mul(const value_record* l, const value_record* r) {
    value_record* v = new_value();
    // A time on the right decides the result whatever the left is: 3 times a time of 5.0 is a time
    // of 15.0.
    if (r->kind == value_time) {
        v->kind = value_time;
        v->type = r->type;
    } else if (l->kind == value_integer && r->kind == value_real) {
        // For an integer times a real, the physical operand gives the type if there is one,
        // otherwise the real does. A plain 4 times 2.5 is the real 10.0, but a physical value held
        // as integer 4 stays an integer of its own type.
        const value_record* m = physical_type(l->type) ? l : r;
        v->kind = m->kind;
        v->type = m->type;
    } else if (l->kind == value_real && r->kind == value_integer) {
        const value_record* m = physical_type(r->type) ? r : l;
        v->kind = m->kind;
        v->type = m->type;
    } else {
        v->kind = l->kind;
        v->type = l->type;
    }
    if (v->kind == value_integer) {
        // An integer result with a real factor is multiplied in double and converted only
        // afterwards. Converting the factor first would lose its fraction: 4 times 2.5 has to give
        // 10.
        if (r->kind == value_real)
            v->integer = real_to_integer(l->integer * r->real);
        else if (l->kind == value_real)
            v->integer = real_to_integer(r->integer * l->real);
        else
            v->integer = wrap_mul(l->integer, r->integer);
    } else if (is_real_kind(v->kind)) {
        v->real = as_real(l) * as_real(r);
    } else {
        bad_operand();
    }
    return v;
}

value_record* fold_div(const value_record* l, const value_record* r) {
    value_record* v = result_like(l);
    if (l->kind == value_integer && r->kind == value_real) {
        if (r->real == 0.0) fatal("C0033 : Divide by Zero");
        v->integer = real_to_integer(l->integer / r->real);
    } else if (l->kind == value_integer) {
        if (r->integer == 0) {
            // A zero divisor is reported and folding goes on with 1 as the quotient, so the
            // expression still ends up with a value.
            v->integer = 1;
            divide_by_zero();
        } else {
            v->integer = wrap_div(l->integer, r->integer);
        }
    } else if (is_real_kind(l->kind)) {
        double divisor = as_real(r);
        if (divisor == 0.0) {
            v->real = 1.0;
            divide_by_zero();
        } else {
            v->real = l->real / divisor;
        }
        // A TIME divided by a TIME is a universal integer.
        if (l->kind == value_time && r->kind == value_time) {
            // The quotient has already been computed as a real, so 10.0 by 4.0 hands 2.5 to
            // real_to_integer. After a zero divisor the substitute 1.0 passes through here too and
            // becomes the integer 1.
            v->kind = value_integer;
            v->integer = real_to_integer(v->real);
            v->real = 0.0;
            v->type = standard().universal_integer_type;
        }
    } else {
        bad_operand();
    }
    return v;
}

// The result takes the sign of the divisor, where fold_rem keeps the plain remainder. A zero
// divisor goes to fatal here instead of being replaced by 1.
value_record* fold_mod(const value_record* l, const value_record* r) {
    if (l->kind != value_integer) bad_operand();
    if (r->integer == 0) fatal("C0033 : Divide by Zero");
    value_record* v = result_like(l);
    std::int32_t m = wrap_rem(l->integer, r->integer);
    // Moves a nonzero remainder over to the divisor's side when the operand signs differ. For -7
    // mod 3 the remainder -1 becomes 2; for 7 mod -3 the remainder 1 becomes -2. An exact division
    // needs no correction.
    if (m != 0 && ((l->integer < 0) != (r->integer < 0))) m = wrap_add(m, r->integer);
    v->integer = m;
    return v;
}

value_record* fold_rem(const value_record* l, const value_record* r) {
    if (l->kind != value_integer) bad_operand();
    value_record* v = result_like(l);
    if (r->integer == 0) {
        v->integer = 1;
        divide_by_zero();
    } else {
        v->integer = wrap_rem(l->integer, r->integer);
    }
    return v;
}

value_record* fold_adding(int op, const value_record* l, const value_record* r) {
    value_record* v = result_like(l);
    if (l->kind == value_integer)
        v->integer =
            op == op_add ? wrap_add(l->integer, r->integer) : wrap_sub(l->integer, r->integer);
    else if (is_real_kind(l->kind))
        v->real = op == op_add ? l->real + r->real : l->real - r->real;
    else
        bad_operand();
    return v;
}

// Turns a three-way result, negative, zero or positive, into the answer for one relational
// operator. An operator not listed is taken as "greater or equal", so callers must pass relational
// ones only.
bool ordering(int op, int c) {
    switch (op) {
    case op_eq: return c == 0;
    case op_ne: return c != 0;
    case op_lt: return c < 0;
    case op_le: return c <= 0;
    case op_gt: return c > 0;
    default: return c >= 0;
    }
}

bool text_or_array(int kind) {
    return kind == value_string || kind == value_real_array || kind == value_integer_array ||
           kind == value_time_array;
}

// The kind of the left operand selects the way of comparing, and the result is always a boolean
// record, never one of the operands' type.
value_record* fold_relational(int op, const value_record* l, const value_record* r) {
    bool truth;
    switch (l->kind) {
    case value_integer:
        truth = ordering(op, l->integer < r->integer ? -1 : l->integer > r->integer ? 1 : 0);
        break;
    case value_time:
    case value_real: {
        double a = l->real, b = as_real(r);
        // Compares directly instead of through `ordering`: a NaN is neither less, equal nor
        // greater, and a three-way result would make it look equal.
        switch (op) {
        case op_eq: truth = a == b; break;
        case op_ne: truth = !(a == b); break;
        case op_lt: truth = a < b; break;
        case op_le: truth = a <= b; break;
        case op_gt: truth = a > b; break;
        default: truth = a >= b; break;
        }
        break;
    }
    case value_time_array:
        // Time arrays can only be tested for equality and inequality. Those two operators go on to
        // the common array comparison below.
        if (op != op_eq && op != op_ne) bad_operand();
        [[fallthrough]];
    case value_string:
    case value_real_array:
    case value_integer_array:
        // Texts compare byte by byte as unsigned values, like arrays of
        // character positions; a text and an array compare the same way.
        if (!text_or_array(r->kind)) bad_operand();
        truth = ordering(op, compare_arrays(l, r));
        break;
    default: bad_operand();
    }
    return boolean_value(truth);
}

value_record* fold_to_integer(const value_record* l) {
    value_record* v = new_value();
    v->kind = value_integer;
    v->type = standard().integer_subtype;
    if (l->kind == value_integer)
        v->integer = l->integer;
    else if (is_real_kind(l->kind))
        v->integer = real_to_integer(l->real);
    else
        bad_operand();
    return v;
}

value_record* fold_to_real(const value_record* l) {
    value_record* v = new_value();
    v->kind = value_real;
    v->type = standard().real_subtype;
    if (l->kind == value_integer)
        v->real = l->integer;
    else if (is_real_kind(l->kind))
        v->real = l->real;
    else
        bad_operand();
    return v;
}

// Whatever is not listed falls to fold_relational, and from there possibly to its "greater or
// equal" default. A new binary operator therefore needs its own case here, or it folds silently as
// a comparison.
value_record* fold_binary(int op, const value_record* l, const value_record* r) {
    switch (op) {
    case op_and:
    case op_or:
    case op_xor:
    case op_nand:
    case op_nor: return fold_logical(op, l, r);
    case op_pow: return fold_pow(l, r);
    case op_mul: return fold_mul(l, r);
    case op_div: return fold_div(l, r);
    case op_mod: return fold_mod(l, r);
    case op_rem: return fold_rem(l, r);
    case op_add:
    case op_sub: return fold_adding(op, l, r);
    case op_cat: {
        value_record* v = new_value();
        arraycat(v, l, r);
        return v;
    }
    default: return fold_relational(op, l, r);
    }
}

// The default stands for op_to_real, so only operators accepted by unary_operator may come here.
value_record* fold_unary(int op, const value_record* l) {
    switch (op) {
    case op_abs: return fold_abs(l);
    case op_not: return fold_not(l);
    case op_to_integer: return fold_to_integer(l);
    default: return fold_to_real(l);
    }
}

// A copy of the locally static parameter's value with `delta` added, or
// none when the parameter is not locally static.
value_record* stepped_parameter(const expr_node* parameter, std::int32_t delta) {
    if (!parameter || !locally_static(parameter)) return nullptr;
    value_record* v = static_constant(parameter);
    if (!v) return nullptr;
    // Both number fields are stepped whatever the kind is, since a reader looks only at the one
    // belonging to the kind.
    v->real += delta;
    v->integer = wrap_add(v->integer, delta);
    v->type = standard().universal_integer_type;
    return v;
}

// The value of a predefined attribute name, or none when it is not static.
value_record* attribute_value(decl_node* name) {
    attribute_name_payload* a = name->as<attribute_name_payload>();
    decl_node* prefix = a->prefix;
    CoreHost* host = core().host;
    switch (a->attribute->name) {
    case id_left:
    case id_right:
    case id_high:
    case id_low:
    case id_length:
    case id_direction_attribute:
    case id_behavior:
    case id_structure: return host->attribute_value(a->attribute->name, prefix, a->parameter);
    case id_pos:
    case id_val: {
        if (!a->parameter || !locally_static(a->parameter)) return nullptr;
        value_record* v = static_constant(a->parameter);
        // The number passes through unchanged and only its type differs: universal integer for a
        // position, the prefix type for a value.
        if (v) v->type = a->attribute->name == id_pos ? standard().universal_integer_type : prefix;
        return v;
    }
    case id_succ: return stepped_parameter(a->parameter, 1);
    case id_pred: return stepped_parameter(a->parameter, -1);
    case id_leftof:
    case id_rightof: {
        if (!a->parameter || !locally_static(a->parameter)) return nullptr;
        value_record* direction = host->attribute_value(id_direction_attribute, prefix, nullptr);
        if (!direction) return nullptr;
        std::int32_t d = direction->integer;
        // A direction of 1 counts as ascending. There the left neighbour is one less (1 - 2 = -1)
        // and the right one more (2 - 1 = 1); with 0 the two steps swap signs.
        return stepped_parameter(a->parameter,
                                 a->attribute->name == id_leftof ? 1 - 2 * d : 2 * d - 1);
    }
    case id_conversion_attribute: {
        // The folded parameter is stored back in the name, so the simplification remains even when
        // the parameter turns out not to be static and no value is returned.
        a->parameter = fold_expr(a->parameter);
        if (!a->parameter || !locally_static(a->parameter)) return nullptr;
        value_record* v = static_constant(a->parameter);
        if (v) v->type = prefix;
        return v;
    }
    default: return nullptr;
    }
}

value_record* fold_leaf(expr_node* leaf) {
    decl_node* d = leaf->operand;
    // An object with any mode bit set is not folded, even if its kind is constant.
    if (!d || (d->flags & object_flag::mode_mask) != 0) return nullptr;
    switch (d->kind) {
    case kind_constant:
    // This is the declaration's own record, not a copy. Code that receives a folded value must not
    // write to it, or the constant itself would change; the folds build new records for that
    // reason.
    case kind_enum_literal: return d->as<value_record>();
    case kind_aggregate: return static_expr(leaf) ? static_constant(leaf) : nullptr;
    case kind_attribute_name: {
        decl_node* attribute = d->as<attribute_name_payload>()->attribute;
        // Only predefined attributes are evaluated; a user-defined one leaves the leaf as it is.
        if (!attribute || !(attribute->flags & attribute_flag::predefined_attribute))
            return nullptr;
        return attribute_value(d);
    }
    default: return nullptr;
    }
}

// Relies on the numbering of the operators: everything from op_and to op_pending counts as
// foldable, so an operator inserted between them is folded too. The two conversions lie outside
// this test and are named separately.
bool folded_operator(int op) {
    return (op >= op_and && op <= op_pending) || op == op_to_integer || op == op_to_real;
}

bool unary_operator(int op) {
    return op == op_abs || op == op_not || op == op_to_integer || op == op_to_real;
}

// The depth of the folder's recursion, bounded so that a chain of many
// thousand operators ends in a message instead of an exhausted stack.
constexpr int max_fold_depth = 4000;
// Number of FoldLevel objects alive, that is, of compactor calls in progress.
int fold_depth = 0;

// Ties the depth count to scope, because compactor returns from many places and each must give its
// level back.
class FoldLevel {
public:
    FoldLevel() {
        // Level 4000 is still accepted; the next one ends in the message.
        if (++fold_depth > max_fold_depth) {
            fold_depth = 0;
            fatal("C0200 : Statements or expressions nested too deeply");
        }
    }
    ~FoldLevel() { --fold_depth; }
    // A copy would count down a second time for a single count up.
    FoldLevel(const FoldLevel&) = delete;
    FoldLevel& operator=(const FoldLevel&) = delete;
};

}  // namespace

// Folds one operator on operands that are already values, without any tree. There is no expression
// to leave unfolded here, so a mismatch is an internal error rather than a reason to give up.
// `right` is not read for a unary operator.
value_record* fold_operation(int op, const value_record* left, const value_record* right) {
    try {
        return unary_operator(op) ? fold_unary(op, left) : fold_binary(op, left, right);
    } catch (const operand_mismatch&) {
        fatal("C0034 : Internal error: compactor");
    }
}

// Folds bottom-up. A fully static expression comes back as null with its value in `*value`;
// otherwise the remaining tree is returned. A null input also returns null, so callers must test
// `*is_static`, not the pointer. In x + 2 * 3 with x not static, the product returns the value 6,
// which is put back as a leaf on the right of the sum, and the sum is returned.
expr_node* compactor(expr_node* expr, value_record** value, bool* is_static) {
    *value = nullptr;
    *is_static = false;
    if (!expr) return nullptr;
    FoldLevel level;
    const int op = expr->op;
    value_record* result = nullptr;

    if (op == op_leaf) {
        result = fold_leaf(expr);
        if (!result) return expr;
    } else if (op == op_pending) {
        expr_node* operand = expr->left ? expr->left : expr->right;
        if (!operand) return expr;
        // The pending node is dropped in favour of its one operand, which takes over its sign.
        // Signs add modulo 2, so two negations cancel (1 + 1 gives 0). Clearing the sign of the
        // dropped node keeps a second visit from negating again.
        operand->sign = (operand->sign + expr->sign) % 2;
        expr->sign = 0;
        return compactor(operand, value, is_static);
    } else if (!folded_operator(op)) {
        return expr;
    } else if (unary_operator(op)) {
        value_record* l = nullptr;
        bool l_static = false;
        expr_node* left = expr->left;
        // If the operand folds, this link becomes null for the moment. The old node is kept in
        // `left` because constant_leaf needs it to restore the link if the operator cannot be
        // applied.
        expr->left = compactor(left, &l, &l_static);
        if (!l_static) return expr;
        try {
            result = fold_unary(op, l);
        } catch (const operand_mismatch&) {
            expr->left = constant_leaf(left, l);
            return expr;
        }
    } else {
        expr_node* left = expr->left;
        expr_node* right = expr->right;
        value_record *l = nullptr, *r = nullptr;
        bool l_static = false, r_static = false;
        expr->left = compactor(left, &l, &l_static);
        expr->right = compactor(right, &r, &r_static);
        bool folded = false;
        // Both operands have been folded by now, so each is simplified even if the other is not
        // static. A mismatch leaves `folded` false and is handled like a non-static operand.
        if (l_static && r_static) {
            try {
                result = fold_binary(op, l, r);
                folded = true;
            } catch (const operand_mismatch&) {
            }
        }
        if (!folded) {
            // A static operand has left a null link behind and gets a constant leaf again; a
            // non-static one is already linked in its reduced form.
            if (l_static) expr->left = constant_leaf(left, l);
            if (r_static) expr->right = constant_leaf(right, r);
            return expr;
        }
    }

    // The node's sign applies to the result of its operator, not to the operands, so it comes
    // last: a negated 2 + 3 gives -5. On the paths that return a tree, the sign stays on the node.
    if (expr->sign) result = negated_value(result);
    *value = result;
    *is_static = true;
    return nullptr;
}

}  // namespace tarn
