// Aggregates: the checks of their association lists, the resolution of
// their type from the context type stack (records, arrays, nested
// aggregates of multi-dimensional arrays, anonymous array types built from
// the choices), enumeration-literal choices re-mapped to the index type,
// and the checks and types of aggregates used as targets.
#pragma once

#include <cstdint>

namespace tarn {

struct decl_node;
struct element_cell;

// False when the associations hold a second `others`, or a positional
// association together with a range choice whose bounds are not static
// integers.
bool check_aggregate_choices(const element_cell* associations);
// The type of the aggregate, or none. `element` is the common type of the
// elements' values, or none.
decl_node* resolve_aggregate_type(decl_node* element, element_cell* associations);
decl_node* aggregate_type_candidate(decl_node* type, decl_node* element,
                                    element_cell* associations);
bool record_associations_match(decl_node* record, const element_cell* associations);
void bind_record_choices(decl_node* record, element_cell* associations);
bool array_associations_match(decl_node* element, decl_node* array,
                              const element_cell* associations);
decl_node* redimension_array(decl_node* element, decl_node* array, element_cell* associations);
// A new anonymous constrained array type built from the choices, or none.
decl_node* make_array_aggregate(decl_node* element, const element_cell* associations,
                                decl_node* reference);
// Enumeration-literal choices take the positions of the index type's
// literals of the same name.
void fix_aggregate_choices(decl_node* aggregate);
// True when an aggregate of `type` may be a target; reports otherwise.
bool check_target_aggregate(decl_node* type, const element_cell* associations);
// The type of a target aggregate whose type was not resolved.
decl_node* target_aggregate_type(decl_node* same, decl_node* const* elements, std::int32_t count);
// Number of index dimensions, counting those of array element types.
std::int32_t dimension_count(decl_node* type);

}  // namespace tarn
