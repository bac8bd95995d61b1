// Pass-3 simplification of names: indexes and slices through aliases mapped
// onto the aliased object, elements and slices of constant aggregates
// selected, the EVENT attribute of an aggregate spread over its elements.
#pragma once

#include <cstdint>

namespace tarn {
struct decl_node;
struct expr_node;
struct range_record;
}  // namespace tarn

namespace tarn::elab {

// While the prefix of the indexed name is an alias of an array with a
// static direction, its first index is mapped onto the aliased object and
// the prefix becomes the aliased name. False when the prefix is an alias
// that cannot be mapped.
bool map_indexed_alias(decl_node* indexed);
// The index into the aliased object that index `i` of alias `alias` means.
expr_node* map_alias_index(decl_node* alias, expr_node* i);
// The same for the bounds of a slice of an alias.
void map_sliced_alias(decl_node* slice);
// An element of an aggregate indexed by a static index, or the name.
decl_node* index_aggregate(decl_node* indexed);
// The associations of an aggregate that a static slice keeps, or the name.
decl_node* slice_aggregate(decl_node* slice);
// prefix'attribute as a new single-operand expression (the attribute name
// declared in the current scope, the dimension STANDARD's 1).
expr_node* attribute_expr(decl_node* prefix, int attribute);
// (a, b, c)'EVENT as a'EVENT or (b'EVENT or c'EVENT); none when the leaf
// is no EVENT of an aggregate.
expr_node* event_of_aggregate(expr_node* leaf);
// A new anonymous array type like `array` with the single index `range`.
decl_node* constrained_subtype(decl_node* array, range_record* range);

// A type through its subtypes.
decl_node* through_subtypes(decl_node* type);
// The constraint of the first index of an array type, or none.
range_record* first_range(decl_node* type);
// 1 ascending, 0 descending, -1 not known before the simulation.
int static_direction(const range_record* range);
// An INTEGER constant as a new leaf.
expr_node* integer_leaf(std::int32_t i);
// prefix(index) with a constant index.
decl_node* indexed_by(decl_node* prefix, std::int32_t index);

}  // namespace tarn::elab
