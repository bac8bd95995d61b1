// Call, name and attribute checks, and the type predicates that
// declarations and statements use: constrained lengths, null index ranges,
// unconstrained content and resolved types.
#pragma once

namespace tarn {

struct decl_node;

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

// Reverses a chain of cells linked through `next` in place; returns the new
// first cell.
template <class Cell>
Cell* reverse_chain(Cell* first) {
    Cell* reversed = nullptr;
    while (first) {
        Cell* next = first->next;
        first->next = reversed;
        reversed = first;
        first = next;
    }
    return reversed;
}

}  // namespace tarn
