// The constant value of a static array aggregate, the result type of an
// attribute name, and the class of a type's values (core/static_eval.h).
#pragma once

#include <cstdint>

namespace tarn {

struct decl_node;
struct value_record;

// A new value record for an aggregate (kind 35) of a constrained array
// type whose elements are static.
value_record* static_array_aggregate(decl_node* aggregate);
// Stores the element value `value` at element position `i` of `values`,
// `per` scalars an element.
void assign_const_aggregate(std::int32_t i, double* values, const value_record* value,
                            std::int32_t per);
// The type of the value of an attribute name (kind 24).
decl_node* attrib_type(decl_node* name);

}  // namespace tarn
