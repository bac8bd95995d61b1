// Static (compile-time) evaluation: whether types, aggregates and
// expressions are static, reading the value of a static operand, comparing
// and concatenating array values, and folding expression trees and ranges
// into anonymous constants. The folding itself is the constant folder
// (core/constant_folder.cpp, `compactor`).
//
// Integers are 32-bit two's complement and wrap without a report; every
// real that becomes an integer is truncated toward zero.
#pragma once

#include <cstdint>

#include "core/memory.h"

namespace tarn {

// Predefined attributes without a text of their own.
constexpr int id_direction_attribute = 331;   // does the prefix's range ascend
constexpr int id_conversion_attribute = 490;  // qualified expressions, conversions

// ---------------------------------------------------------------- numbers
// a + b, a - b, a * b with 32-bit wrap-around.
std::int32_t wrap_add(std::int32_t a, std::int32_t b);
std::int32_t wrap_sub(std::int32_t a, std::int32_t b);
std::int32_t wrap_mul(std::int32_t a, std::int32_t b);
std::int32_t wrap_neg(std::int32_t a);
// Truncating quotient and remainder; the most negative integer divided by
// -1 wraps to itself with remainder 0. `b` must not be 0.
std::int32_t wrap_div(std::int32_t a, std::int32_t b);
std::int32_t wrap_rem(std::int32_t a, std::int32_t b);
// Truncation toward zero; a value that does not fit (infinities and NaN
// included) gives the most negative integer.
std::int32_t real_to_integer(double value);

// The result of a logical operator (and, or, xor, nand, nor, xnor) on two
// integer-coded values: bitwise for and, or, xor; 0 or 1 for the others.
std::int32_t logical_bits(int op, std::int32_t left, std::int32_t right);

// ---------------------------------------------------------------- values
value_record* new_value();
// A new record with every field of `value` (element arrays shared).
value_record* copy_value(const value_record* value);
// A copy with the real and the integer negated (the element count of a
// composite value stays).
value_record* negated_value(const value_record* value);
// The value kind that belongs to a type (its type class).
int type_class(const decl_node* type);
// Number of elements of an array value (kinds 4, 5, 6) or of a text
// (kind 3); 0 for a scalar or a value without its element array.
std::int32_t element_count(const value_record* value);
// Element i of an array value or text as a double.
double element_at(const value_record* value, std::int32_t i);

// Index subtype `n` (counted from 1) of an array type; past the last index
// (or below 1) "C0030 : Invalid dimension in attribute" is reported
// (counted) and the array type itself is the result.
decl_node* nth_index_subtype(decl_node* array, std::int32_t n);

// ---------------------------------------------------------------- staticness
// The switch of the globally static test (on) and the locally static test
// (off): operators and generic constants count as static only while it is on.
class LocallyStaticMode {
public:
    LocallyStaticMode();
    ~LocallyStaticMode();
    LocallyStaticMode(const LocallyStaticMode&) = delete;
    LocallyStaticMode& operator=(const LocallyStaticMode&) = delete;

private:
    bool previous_;
};

bool static_type(const decl_node* type);
bool static_choices(const choice_record* choices);
// Every association's value and choices are static (the aggregate's own
// subtype aside).
bool static_associations(const decl_node* aggregate);
bool static_aggregate(const decl_node* aggregate);
bool static_expr(const expr_node* expr);
bool locally_static(const expr_node* expr);
// True for a leaf without sign.
bool plain_operand(const expr_node* expr);

// A locally static leaf whose value is one number: static_value reads it.
bool static_number(const expr_node* expr);

// ---------------------------------------------------------------- readers
// A fresh copy of the value of a static leaf (constant, generic constant,
// enumeration literal or constant array aggregate), the sign applied; none
// for no expression.
value_record* static_constant(const expr_node* expr);
// True when `static_constant` can read the expression: a leaf naming a
// constant, a generic constant, an enumeration literal or an aggregate of a
// constrained array type whose index ranges are known.
bool readable_constant(const expr_node* expr);
// The numeric value of a static scalar leaf, the sign applied.
double static_value(const expr_node* expr);

// -1, 0 or 1: lexicographic comparison of two array values (texts too).
int compare_arrays(const value_record* a, const value_record* b);
// Fills `result` with the concatenation of two values, each an array, a
// text or a single element.
void arraycat(value_record* result, const value_record* left, const value_record* right);

// ---------------------------------------------------------------- folding
// A leaf stays; a node whose operands are leaves stays; anything else
// becomes a new anonymous constant leaf holding `value`.
expr_node* constant_leaf(expr_node* expr, value_record* value);
// The anonymous constant (name id 126, kind 16) whose payload is `value`.
decl_node* anonymous_constant(value_record* value);
// The tree with its static parts replaced by anonymous constants; a fully
// static tree becomes one constant leaf.
expr_node* fold_expr(expr_node* expr);
expr_node* fold_value(expr_node* expr);
// The value `expr` folds to, or none when folding leaves something that is
// known only at elaboration (an operator over generics, an object).
value_record* folded_constant(expr_node* expr);
// Folds the bounds of a range held as expressions; both locally static
// afterwards make it an integer range.
void fold_range(range_record* range);

// The folder's operator `op` applied to values (`right` none for the
// unary operators abs, not and the two conversions); the elaborator's
// evaluator shares the operators on which both agree.
value_record* fold_operation(int op, const value_record* left, const value_record* right);

// The constant folder: `value` and `is_static` receive the result; the
// tree that replaces `expr` is returned when it is not static (none when it
// is, or when there is no expression).
expr_node* compactor(expr_node* expr, value_record** value, bool* is_static);

}  // namespace tarn
