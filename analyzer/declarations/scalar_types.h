// Scalar type definitions (enumeration, integer, floating and physical
// types), range constraints, ranges and discrete ranges. Each rule parses
// its production and builds the nodes and range records as it goes.
#pragma once

#include <cstdint>

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct expr_node;
struct range_record;

// Completes the declared type `type` ("(" or `range` is the current token).
void scalar_type_definition(decl_node* type, const token_set* stop);
void enumeration_type_definition(decl_node* type, const token_set* stop);
// The name id of an identifier or character literal; 0 after a syntax error.
int enumeration_literal(const token_set* stop);
void physical_type_definition(decl_node* type, range_record* range, const token_set* stop);

range_record* range_constraint(const token_set* stop);
range_record* range_definition(const token_set* stop);
// The rest of a range whose left simple expression is parsed already.
range_record* range_after_left_bound(expr_node* left, decl_node* left_type, const token_set* stop);
// The shared direction expression of `to` or `downto`; none after an error.
expr_node* direction(const token_set* stop);

range_record* discrete_range(const token_set* stop);
// A discrete range that begins with the name `name` (from type_name).
range_record* discrete_range_after_name(decl_node* name, const token_set* stop);

// "C0001 : Discrete range is empty" when static bounds run against the
// direction; true when it warned.
bool check_empty_range(const range_record* range);

}  // namespace tarn
