// The constant evaluator of the elaborator: values of expressions at
// elaboration time, with the attributes, 'IMAGE and 'VALUE and calls of user
// functions run on a small statement interpreter.
//
// An evaluation either yields a value record or gives up: not_constant()
// abandons the whole evaluation and returns to the one recovery point of
// the entry (fold_constant, or static_probe for the core's hooks), which
// leaves everything as it was. Fatal errors (division by zero, an index out
// of range) are never taken for a give-up: they end the run.
#pragma once

#include <cstdint>
#include <functional>

namespace tarn {
struct decl_node;
struct expr_node;
struct item_cell;
struct range_record;
struct value_record;
}  // namespace tarn

namespace tarn::elab {

// ---------------------------------------------------------------- entry
// An interface constant (kind 13 with the interface-constant flag) whose
// initial expression can be evaluated becomes a constant (kind 16) holding
// the value; otherwise nothing changes. Composite types are left alone.
void fold_constant(decl_node* node);
// Evaluates the node's initial expression and makes it a constant, under
// the recovery point of the entry in progress.
void make_constant(decl_node* node);
// Leaves the evaluation in progress; never returns.
[[noreturn]] void not_constant();
// True while an evaluation is in progress.
bool evaluating();
// Runs `body` as an evaluation: with the recovery point set when none is,
// else under the entry in progress. False when it gave up.
bool evaluation_entry(const std::function<void()>& body);

// ---------------------------------------------------------------- values
value_record* eval_expr2const(expr_node* expr);
value_record* eval_ident(decl_node* node);
value_record* eval_aggregate(decl_node* aggregate);
bool const_eq(const value_record* a, const value_record* b);
// The value of T'LEFT for any type, composite types included.
value_record* left_value_const(decl_node* type);
// A range with numeric bounds (a range of bound expressions evaluated).
range_record* eval_range(range_record* range);
// The direction of a range: 1 ascending, 0 descending.
int range_direction(range_record* range);
std::int32_t range_length(range_record* range);
// An anonymous constant holding the expression's value; none for none.
decl_node* const_node(expr_node* expr);
bool is_composite_type(decl_node* type);
// A fresh value record of `kind` and `type`.
value_record* make_value(int kind, decl_node* type);
value_record* integer_value(std::int32_t v, decl_node* type);

// ---------------------------------------------------------------- attributes
// The dispatch of an attribute name (kind 24).
value_record* eval_attribute_name(decl_node* name);
// LEFT, RIGHT, HIGH, LOW, LENGTH and the direction attribute of a name.
value_record* eval_attribute(decl_node* name);
value_record* eval_left(decl_node* type);
value_record* eval_right(decl_node* type);
value_record* eval_high(decl_node* type);
value_record* eval_low(decl_node* type);
value_record* eval_length(decl_node* type);
value_record* eval_direction(decl_node* type);
decl_node* attribute_prefix_type(decl_node* prefix, expr_node* dimension);

// ---------------------------------------------------------------- 'IMAGE and 'VALUE
value_record* value2image(decl_node* type, const value_record* value);
value_record* image2value(decl_node* type, const char* text);

// ---------------------------------------------------------------- calls
value_record* eval_call(decl_node* subprogram, item_cell* associations);
// The value bound to the node's name in the current call frame, or none.
value_record* frame_value(decl_node* node);
void bind_value(decl_node* node, value_record* value);
// How many function bodies the interpreter has run (memoised calls are
// not run again).
std::int64_t interpreted_calls();

// ---------------------------------------------------------------- static values
// The core folder's hooks: the static value of a predefined array or
// scalar attribute, none when the range is not static; the constant value
// of a static array aggregate.
value_record* static_attribute_value(int attribute, decl_node* prefix, expr_node* dimension);
value_record* static_array_aggregate(decl_node* aggregate);

}  // namespace tarn::elab
