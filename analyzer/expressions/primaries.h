// Primaries: parenthesized expressions, names, literals, enumeration
// literals, units and type marks as operands, with the checks every operand
// leaf must pass. (Calls, conversions, qualified expressions, aggregates and
// allocators are reached from here.)
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct expr_node;

expr_node* primary(const token_set* stop, decl_node** type);

// A leaf whose operand is `operand`, after the operand checks (purity, data
// object, reading out ports).
expr_node* primary_leaf(decl_node* operand);

// A new literal constant holding a copy of an enumeration literal's value.
decl_node* enumeration_constant(decl_node* literal);
// A new literal constant holding the value of a unit in primary units.
decl_node* unit_constant(decl_node* unit);

}  // namespace tarn
