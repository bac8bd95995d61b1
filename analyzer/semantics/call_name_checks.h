// Call, name and attribute checks, and the type predicates that
// declarations and statements use: constrained lengths, null index ranges,
// unconstrained content and resolved types.
#pragma once

#include <cstdint>

namespace tarn {

struct decl_node;

// The static checks of indexed, slice and selected names, the prefix first;
// returns the name.
// The prefix of an indexed, slice or selected name; none for other nodes.
decl_node* composite_name_prefix(decl_node* name);
decl_node* check_name(decl_node* name);
// The prefix and parameter checks of a predefined attribute name (kind 24);
// the name, or for BASE the base type.
decl_node* check_attribute(decl_node* name, decl_node* parameter_type);
// True when `value` lies in the index subtype's range or the range is not
// static.
bool in_index_range(decl_node* index, std::int32_t value);
// False when a static bound of the slice lies outside the first index range.
bool slice_in_range(decl_node* slice);

// False when two constrained arrays differ in the number of indexes or in
// the length of an index whose ranges are both static.
bool arrays_same_lengths(decl_node* a, decl_node* b);
// False when one of the static index ranges of an array type is null.
bool no_null_index_range(decl_node* array);
// True when the type is, or holds as array or record element (recursively),
// an unconstrained array type. Subtypes are not looked through.
bool contains_unconstrained(decl_node* type);
// True when a subtype on the way to the base has a resolution function, or
// the type is a one-dimensional array whose element subtype chain has one.
bool is_resolved_type(decl_node* type);

}  // namespace tarn
