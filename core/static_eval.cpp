/*
 * Decides which expressions have a value before elaboration, reads those values and folds
 * expression trees down to constant leaves. At the centre, fold_expr clears sign nodes, hands the
 * tree to compactor and wraps a static result in an anonymous constant; fold_range and
 * folded_constant build on it. Several readers end in a fatal error on a shape they cannot read,
 * so callers test first: static_number before static_value, readable_constant before
 * static_constant. What counts as static depends on global_static_mode in the core context, which
 * LocallyStaticMode switches off for its lifetime.
 */
#include "core/static_eval.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/context.h"
#include "core/files.h"
#include "core/host.h"
#include "core/name_table.h"
#include "core/standard.h"

namespace tarn {

// ---------------------------------------------------------------- numbers

std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    // Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic, which
    // wraps modulo 2^32: 2147483647 + 1 gives -2147483648. wrap_sub and wrap_mul work the same
    // way.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// The most negative value has no positive counterpart and comes back unchanged.
std::int32_t wrap_neg(std::int32_t a) { return wrap_sub(0, a); }

std::int32_t wrap_div(std::int32_t a, std::int32_t b) {
    // -2147483648 / -1 overflows and traps on some processors, so this divisor becomes a wrapping
    // negation. b must not be zero; callers have to rule that out.
    if (b == -1) return wrap_neg(a);
    return a / b;
}

std::int32_t wrap_rem(std::int32_t a, std::int32_t b) {
    // The remainder by -1 is 0 for any a, and answering directly avoids the same overflow.
    // Otherwise the sign follows a: -7 and 3 give -1.
    if (b == -1) return 0;
    return a % b;
}

// Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN and values outside 32 bits give the
// most negative integer, since converting them directly would be undefined. The range is tested
// after the cut, so 2147483647.5 still fits.
std::int32_t real_to_integer(double value) {
    constexpr std::int32_t most_negative = std::numeric_limits<std::int32_t>::min();
    if (std::isnan(value)) return most_negative;
    double t = std::trunc(value);
    if (t < -2147483648.0 || t > 2147483647.0) return most_negative;
    return static_cast<std::int32_t>(t);
}

// Operands are expected to be 0 or 1. The first three work bit by bit, while the negated forms
// test for zero, because ~1 would be -2 and not 0. An op not listed is treated as xnor.
std::int32_t logical_bits(int op, std::int32_t l, std::int32_t r) {
    switch (op) {
    case op_and: return l & r;
    case op_or: return l | r;
    case op_xor: return l ^ r;
    case op_nand: return (l & r) == 0 ? 1 : 0;
    case op_nor: return (l | r) == 0 ? 1 : 0;
    default: return l == r ? 1 : 0;  // xnor
    }
}

// ---------------------------------------------------------------- values

value_record* new_value() { return alloc_record<value_record>(); }

// The copy is shallow: text and element arrays are still shared with the source, so changing an
// element through one record shows in the other.
value_record* copy_value(const value_record* value) {
    value_record* copy = new_value();
    *copy = *value;
    return copy;
}

namespace {

bool is_array_type(const decl_node* type) {
    return type && (type->kind == kind_constrained_array || type->kind == kind_unconstrained_array);
}

// Follows subtypes to the type they are made from.
const decl_node* base_of(const decl_node* type) {
    // Stops at a subtype with no base or with itself as base and returns that node, so the loop
    // ends and a non-null type never turns into null.
    while (type && type->kind == kind_subtype && type->payload) {
        const decl_node* base = type->as<subtype_payload>()->base;
        if (!base || base == type) break;
        type = base;
    }
    return type;
}

// Follows subtypes that carry a resolution function.
const decl_node* through_resolved(const decl_node* type) {
    // Unlike base_of, this halts at the first subtype without a resolution function, so an
    // ordinary subtype keeps its own node and constraint.
    while (type && type->kind == kind_subtype && type->payload &&
           type->as<subtype_payload>()->resolution && type->as<subtype_payload>()->base)
        type = type->as<subtype_payload>()->base;
    return type;
}

// Kinds whose integer field is an element count.
bool counted_kind(int kind) {
    return kind == value_real_array || kind == value_integer_array || kind == value_time_array ||
           kind == value_record_kind || kind == value_composite_array;
}

}  // namespace

// Negates the real and the integer field without asking which one is in use. An array of 8
// elements must keep its count of 8, hence the exception.
value_record* negated_value(const value_record* value) {
    value_record* copy = copy_value(value);
    copy->real = -copy->real;
    // The integer field of a composite value is its element count.
    if (!counted_kind(copy->kind)) copy->integer = wrap_neg(copy->integer);
    return copy;
}

// Maps a type to the kind of value record that holds its values. The test by name works on the
// base type, so REAL is found through the universal real type. Enumerations and a null type count
// as integers; an array of CHARACTER is an integer array, as value_string is kept for the
// universal string type.
int type_class(const decl_node* type) {
    type = base_of(type);
    if (!type) return value_integer;
    if (is_array_type(type)) {
        int element = type_class(type->as<array_type_payload>()->element_type);
        if (element == value_integer) return value_integer_array;
        // Arrays of REAL and of TIME share one class, since both keep their elements as doubles.
        if (element == value_time || element == value_real) return value_time_array;
        return value_composite_array;
    }
    if (type->kind == kind_record_type) return value_record_kind;
    if (type->kind == kind_access_type) return value_access;
    switch (type->name) {
    case id_universal_real: return value_real;
    case id_universal_string: return value_string;
    case id_time: return value_time;
    default: return value_integer;
    }
}

// A missing buffer counts as empty whatever the integer field says, so a loop up to this count
// does not touch a null pointer. Scalars and composite kinds give 0. Text ends at its first zero
// byte.
std::int32_t element_count(const value_record* value) {
    switch (value->kind) {
    case value_string: return value->text ? static_cast<std::int32_t>(std::strlen(value->text)) : 0;
    case value_integer_array: return value->integers ? value->integer : 0;
    case value_real_array:
    case value_time_array: return value->reals ? value->integer : 0;
    default: return 0;
    }
}

// i must lie between 0 and element_count - 1; nothing is checked here. A double holds any 32-bit
// integer exactly. The cast keeps character code 200 from reading as -56.
double element_at(const value_record* value, std::int32_t i) {
    switch (value->kind) {
    case value_string: return static_cast<unsigned char>(value->text[i]);
    case value_integer_array: return value->integers[i];
    default: return value->reals[i];
    }
}

decl_node* nth_index_subtype(decl_node* array, std::int32_t n) {
    item_cell* index = array->as<array_type_payload>()->indexes;
    for (std::int32_t i = 1; index && i < n; ++i) index = index->next;
    // Dimensions count from 1. On a bad one the error is printed and the array itself is returned,
    // so callers get a node rather than null, but not an index subtype.
    if (n < 1 || !index) {
        core().host->print_error("C0030 : Invalid dimension in attribute");
        return array;
    }
    return index->node;
}

// ---------------------------------------------------------------- staticness

LocallyStaticMode::LocallyStaticMode() : previous_(core().global_static_mode) {
    core().global_static_mode = false;
}

LocallyStaticMode::~LocallyStaticMode() { core().global_static_mode = previous_; }

// Tells whether the size of a type is known now. A constrained array needs a range on each index
// whose bounds are no longer expressions, and an element type that passes too: 0 to 7 passes once
// folded, a bound still waiting for a generic does not. A null type passes.
bool static_type(const decl_node* type) {
    type = through_resolved(type);
    if (!type) return true;
    if (type->kind == kind_unconstrained_array) return false;
    if (type->kind != kind_constrained_array) return true;
    const array_type_payload* array = type->as<array_type_payload>();
    for (const item_cell* index = array->indexes; index; index = index->next) {
        const decl_node* subtype = index->node;
        if (!subtype || subtype->kind != kind_subtype) return false;
        const range_record* range = subtype->as<subtype_payload>()->constraint;
        if (!range || range->kind == range_expr) return false;
    }
    return static_type(array->element_type);
}

// An element without choices, as in a positional aggregate, passes. others passes here too;
// static_aggregate deals with it.
bool static_choices(const choice_record* choices) {
    bool result = true;
    for (const choice_record* c = choices; c; c = c->next) {
        switch (c->kind) {
        case choice_name:
            result = result && c->name &&
                     (c->name->kind == kind_generic_constant || c->name->kind == kind_constant ||
                      c->name->kind == kind_enum_literal);
            break;
        case choice_range: result = result && c->range && c->range->kind == range_integer; break;
        case choice_expr: result = result && static_expr(c->expr); break;
        default: break;
        }
    }
    return result;
}

bool static_associations(const decl_node* aggregate) {
    bool result = true;
    for (const element_cell* e = aggregate->as<aggregate_payload>()->elements; e; e = e->next)
        result = result && static_expr(e->expr) && static_choices(e->choices);
    return result;
}

bool static_aggregate(const decl_node* aggregate) {
    const aggregate_payload* p = aggregate->as<aggregate_payload>();
    bool has_others = false;
    for (const element_cell* e = p->elements; e; e = e->next)
        for (const choice_record* c = e->choices; c; c = c->next)
            if (c->kind == choice_others) has_others = true;
    // others covers whatever indexes are left, and that number is known just when the target type
    // is static: for 0 to 7 with one element named, it stands for seven.
    return static_associations(aggregate) && (!has_others || static_type(p->type));
}

bool static_expr(const expr_node* expr) {
    if (!expr) return false;
    const bool global = core().global_static_mode;
    if (expr->op != 0) {
        // An operator node counts as static only in global mode, where its operands are then
        // checked in turn. In local mode it must first be folded to a leaf.
        if (!global) return false;
        bool result = true;
        if (expr->left) result = result && static_expr(expr->left);
        if (expr->right) result = result && static_expr(expr->right);
        return result;
    }
    const decl_node* operand = expr->operand;
    if (!operand) return false;
    switch (operand->kind) {
    case kind_constant: return true;
    case kind_generic_constant: return global;
    case kind_aggregate: {
        // Static elements are not enough: the type, seen through resolved subtypes, must also be a
        // constrained array, so a record aggregate is refused.
        if (!static_aggregate(operand)) return false;
        const decl_node* type = through_resolved(operand->as<aggregate_payload>()->type);
        return type && type->kind == kind_constrained_array;
    }
    case kind_attribute_name: {
        const decl_node* prefix = operand->as<attribute_name_payload>()->prefix;
        if (!prefix) return false;
        return prefix->kind == kind_constant || (global && prefix->kind == kind_generic_constant);
    }
    default: return false;
    }
}

bool locally_static(const expr_node* expr) {
    // A named object, so it lives until static_expr has returned; an unnamed temporary would
    // restore the mode before the call.
    LocallyStaticMode mode;
    return static_expr(expr);
}

// sign holds a negation not yet applied to the operand, so -5 stored as the leaf 5 with sign 1 is
// not plain.
bool plain_operand(const expr_node* expr) { return expr && expr->op == 0 && expr->sign == 0; }

// ---------------------------------------------------------------- readers

value_record* static_constant(const expr_node* expr) {
    if (!expr) return nullptr;
    if (expr->op != 0 || !expr->operand) fatal("C0034 : Internal error: static_constant.1");
    const decl_node* operand = expr->operand;
    switch (operand->kind) {
    case kind_constant:
    case kind_generic_constant:
    case kind_enum_literal: {
        const value_record* value = operand->as<value_record>();
        return expr->sign ? negated_value(value) : copy_value(value);
    }
    case kind_aggregate: {
        const decl_node* type = operand->as<aggregate_payload>()->type;
        if (!type || type->kind != kind_constrained_array)
            fatal("C0034 : Internal error: static_constant.1");
        return core().host->static_array_aggregate(const_cast<decl_node*>(operand));
    }
    default: fatal("C0034 : Internal error: static_constant.2");
    }
}

// Guards static_constant: what passes here gets through that function's own checks. It looks at
// the aggregate's type directly, as the reader does, without stepping through resolved subtypes.
bool readable_constant(const expr_node* expr) {
    if (!expr || expr->op != 0 || !expr->operand) return false;
    const decl_node* operand = expr->operand;
    switch (operand->kind) {
    case kind_constant:
    case kind_generic_constant:
    case kind_enum_literal: return true;
    case kind_aggregate: {
        // Its index range must be known here, not only after elaboration.
        const decl_node* type = operand->as<aggregate_payload>()->type;
        return type && type->kind == kind_constrained_array && static_type(type);
    }
    default: return false;
    }
}

bool static_number(const expr_node* expr) {
    // locally_static must come first, since it is what rejects a null expr before expr->op is
    // read.
    if (!locally_static(expr) || expr->op != 0 || !expr->operand) return false;
    // A static aggregate is locally static too, but no number.
    if (!kind_in(expr->operand->kind, {kind_constant, kind_generic_constant, kind_enum_literal}))
        return false;
    // Strings and arrays are constants as well, so the value's kind decides; the payload can be
    // read as a value_record because the node's kind was checked just above.
    const int kind = expr->operand->as<value_record>()->kind;
    return kind == value_integer || kind == value_time || kind == value_real;
}

double static_value(const expr_node* expr) {
    if (!expr || expr->op != 0) fatal("C0034 : Internal error: static_value.1");
    const decl_node* operand = expr->operand;
    if (!operand || (operand->kind != kind_constant && operand->kind != kind_generic_constant &&
                     operand->kind != kind_enum_literal))
        fatal("C0034 : Internal error: static_value.3");
    const value_record* value = operand->as<value_record>();
    double result;
    switch (value->kind) {
    case value_time:
    case value_real: result = value->real; break;
    case value_string: fatal("C0034 : Internal error: static_value.2");
    default: result = value->integer; break;
    }
    // The sign is applied to the double, so negating -2147483648 gives 2147483648 here, while
    // negated_value wraps.
    return expr->sign ? -result : result;
}

// Compares element by element from the left, as VHDL orders arrays. When one is a prefix of the
// other the shorter is less: "AB" comes before "ABC", and an empty array before any other.
int compare_arrays(const value_record* a, const value_record* b) {
    std::int32_t na = element_count(a), nb = element_count(b);
    for (std::int32_t i = 0; i < na && i < nb; ++i) {
        double x = element_at(a, i), y = element_at(b, i);
        if (x < y) return -1;
        if (x > y) return 1;
    }
    if (na < nb) return -1;
    if (na > nb) return 1;
    return 0;
}

namespace {

// A scalar operand adds one element, so 'A' & "BCD" counts 1 + 3 = 4.
std::int32_t cat_count(const value_record* v) {
    switch (v->kind) {
    case value_string:
    case value_integer_array:
    case value_real_array:
    case value_time_array: return element_count(v);
    default: return 1;
    }
}

// Appends the integers of one operand of a kind-5 concatenation.
std::int32_t* cat_integers(std::int32_t* out, const value_record* v) {
    // Returns the next free slot, which lets arraycat nest the calls. Real operands are fatal here
    // because arraycat sends them to cat_reals.
    switch (v->kind) {
    case value_string:
    case value_integer_array:
        for (std::int32_t i = 0, n = element_count(v); i < n; ++i)
            *out++ = static_cast<std::int32_t>(element_at(v, i));
        return out;
    case value_integer: *out++ = v->integer; return out;
    default: fatal("C0034 : Internal error in arraycat");
    }
}

// Appends the reals of one operand of a kind-4 concatenation.
double* cat_reals(double* out, const value_record* v) {
    switch (v->kind) {
    // Integers are accepted too, because one real operand makes the whole result real.
    case value_integer: *out++ = v->integer; return out;
    case value_time:
    case value_real: *out++ = v->real; return out;
    case value_string:
    case value_integer_array:
    case value_real_array:
    case value_time_array:
        for (std::int32_t i = 0, n = element_count(v); i < n; ++i) *out++ = element_at(v, i);
        return out;
    default: fatal("C0034 : Internal error in arraycat");
    }
}

bool real_kind(int kind) {
    return kind == value_time || kind == value_real || kind == value_real_array ||
           kind == value_time_array;
}

// The anonymous one-dimensional array type of a concatenation of `count`
// elements: index 0 to count - 1 on INTEGER.
decl_node* concatenation_type(const value_record* left, std::int32_t count) {
    StandardCells& s = standard();
    // Four elements give 0 to 3. With none the range is 0 to -1, which is a null range in VHDL.
    range_record* range = new_integer_range(0, wrap_sub(count, 1), s.one_expr, s.integer_subtype);

    decl_node* index = new_anon_node(kind_subtype);
    index->as<subtype_payload>()->base = s.integer_subtype;
    index->as<subtype_payload>()->constraint = range;

    decl_node* array = new_anon_node(kind_constrained_array);
    array_type_payload* p = array->as<array_type_payload>();
    p->dimensions = 1;
    const decl_node* left_type = left->type;
    // An array on the left supplies its element type; otherwise the left operand is itself an
    // element and its type is used.
    p->element_type = is_array_type(left_type) ? left_type->as<array_type_payload>()->element_type
                                               : const_cast<decl_node*>(left_type);
    item_cell* cell = alloc_record<item_cell>();
    cell->node = index;
    p->indexes = cell;
    return array;
}

}  // namespace

// Fills result in place. It must be a different record from left and right, because its type,
// count and kind are overwritten before the operands' elements are read.
void arraycat(value_record* result, const value_record* left, const value_record* right) {
    const std::int32_t count = cat_count(left) + cat_count(right);
    result->type = concatenation_type(left, count);
    result->integer = count;
    if (real_kind(left->kind) || real_kind(right->kind)) {
        result->kind = value_real_array;
        // Two empty operands still request room for one element, so the size passed on is not
        // zero.
        double* reals = static_cast<double*>(mem_alloc(sizeof(double) * (count > 0 ? count : 1)));
        // The inner call writes the left operand and returns where the right one begins.
        cat_reals(cat_reals(reals, left), right);
        result->reals = reals;
    } else {
        result->kind = value_integer_array;
        std::int32_t* integers =
            static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * (count > 0 ? count : 1)));
        cat_integers(cat_integers(integers, left), right);
        result->integers = integers;
    }
}

// ---------------------------------------------------------------- folding

decl_node* anonymous_constant(value_record* value) {
    // The node is not declared in any scope. It takes over the value record without copying it, so
    // the record should not be changed for other uses afterwards.
    decl_node* node = new_node();
    node->name = id_anonymous;
    node->kind = kind_constant;
    node->payload = value;
    return node;
}

expr_node* constant_leaf(expr_node* expr, value_record* value) {
    if (expr->op == 0) return expr;
    // Counts operands that are already leaves. An operator with just its leaves under it is
    // returned as it stands and value is dropped; a deeper tree is replaced by a new leaf. Ops 7,
    // 22, 30 and 31 need one leaf, the others two.
    int leaves = (expr->left && expr->left->op == 0) + (expr->right && expr->right->op == 0);
    switch (expr->op) {
    case 7:
    case 22:
    case 30:
    case 31:
        if (leaves == 1) return expr;
        break;
    default:
        if (leaves == 2) return expr;
        break;
    }
    expr_node* leaf = new_expr();
    leaf->operand = anonymous_constant(value);
    return leaf;
}

expr_node* fold_expr(expr_node* expr) {
    while (expr && expr->op == 22) {
        expr_node* operand = expr->left ? expr->left : expr->right;
        if (!operand) return expr;
        // Moves the sign down and keeps its parity: two negations add up to 2 and cancel. The tree
        // is changed in place, so the outer sign is then cleared, or folding the same node again
        // would flip the result.
        operand->sign = (operand->sign + expr->sign) % 2;
        expr->sign = 0;
        expr = operand;
    }
    if (!expr) return nullptr;
    // A constant or generic already is a leaf; returning it keeps the reference to its declaration
    // instead of an anonymous copy.
    if (expr->op == 0 && expr->operand &&
        (expr->operand->kind == kind_constant || expr->operand->kind == kind_generic_constant))
        return expr;
    value_record* value = nullptr;
    bool is_static = false;
    expr_node* tree = compactor(expr, &value, &is_static);
    if (!is_static) return tree;
    return into_leaf(expr, anonymous_constant(value));
}

expr_node* fold_value(expr_node* expr) { return fold_expr(expr); }

// The test before the read turns an unreadable or null expression into a null result, where
// static_constant alone could end in a fatal error.
value_record* folded_constant(expr_node* expr) {
    expr_node* folded = fold_expr(expr);
    return readable_constant(folded) ? static_constant(folded) : nullptr;
}

// Ranges already resolved are left alone, so a second call does no harm. The kind changes only
// when both bounds are numbers: 7 and 0 are stored as integers 7 and 0. If one stays open, the
// range remains range_expr with its bounds folded as far as possible.
void fold_range(range_record* range) {
    if (!range || range->kind != range_expr) return;
    range->left_expr = fold_expr(range->left_expr);
    range->right_expr = fold_expr(range->right_expr);
    if (static_number(range->left_expr) && static_number(range->right_expr)) {
        range->kind = range_integer;
        range->left_int = real_to_integer(static_value(range->left_expr));
        range->right_int = real_to_integer(static_value(range->right_expr));
    }
}

}  // namespace tarn
