// Range and attribute queries: bounds, direction, length and bound kind of
// the range of a scalar type or of an array index, the range that RANGE and
// REVERSE_RANGE denote, the element count of a constrained array, the static
// values of the scalar attributes for the constant folder, and the default
// report and severity expressions of assertions.
//
// The first argument of a range query is a type, or any other node, which
// stands for its type; the second the dimension expression (none for the
// first index). A direction is 1 ascending, 0 descending.
#pragma once

#include <cstdint>

namespace tarn {

struct decl_node;
struct expr_node;
struct range_record;
struct value_record;

decl_node* index_subtype(decl_node* type, expr_node* dimension);
std::int32_t get_length(decl_node* node, expr_node* dimension);
int get_direction(decl_node* node, expr_node* dimension);
double get_lower(decl_node* node, expr_node* dimension);
double get_upper(decl_node* node, expr_node* dimension);
int get_range_kind(decl_node* node, expr_node* dimension);
decl_node* get_range_type(decl_node* node, expr_node* dimension);
std::int32_t array_element_count(decl_node* type);

// Fills `range` with the range of `attribute`, a leaf whose operand is an
// attribute name of RANGE or REVERSE_RANGE; returns `range`.
range_record* range_attribute(range_record* range, expr_node* attribute);

// Static values of attributes; none when the prefix is an unconstrained
// array type or its range is not static.
value_record* direction_attribute_value(decl_node* prefix, expr_node* dimension);
value_record* left_attribute_value(decl_node* prefix, expr_node* dimension);
value_record* right_attribute_value(decl_node* prefix, expr_node* dimension);
value_record* low_attribute_value(decl_node* prefix, expr_node* dimension);
value_record* high_attribute_value(decl_node* prefix, expr_node* dimension);
value_record* length_attribute_value(decl_node* prefix, expr_node* dimension);
value_record* behavior_attribute_value(decl_node* node);
value_record* structure_attribute_value(decl_node* node);
// The value of one of the attributes above by its name id (the constant
// folder's host hook); none for another id.
value_record* attribute_value_by_id(int attribute, decl_node* prefix, expr_node* dimension);

// Start-up: the default report and severity expressions of assertions and
// the constant that takes the place of error_constant.
void init_assertion_defaults();

}  // namespace tarn
