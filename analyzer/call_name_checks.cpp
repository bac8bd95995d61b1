/*
 * Answers yes-or-no questions about types by walking their payload chains. The two length checks
 * look at index ranges and ignore one that is not static, since its length is unknown during
 * analysis. The other two descend through element types.
 */
#include "analyzer/call_name_checks.h"

#include "analyzer/range_queries.h"
#include "analyzer/type_relations.h"
#include "core/memory.h"

namespace tarn {

namespace {

item_cell* index_subtypes(decl_node* array) { return array->as<array_type_payload>()->indexes; }

bool is_static_range(decl_node* index) { return get_range_kind(index, nullptr) != range_expr; }

}  // namespace

bool arrays_same_lengths(decl_node* a, decl_node* b) {
    a = base_type(a);
    b = base_type(b);
    // Anything but two constrained arrays passes, scalars and null types included, because there
    // are no two lengths to compare.
    if (!a || !b || a->kind != kind_constrained_array || b->kind != kind_constrained_array)
        return true;
    item_cell* x = index_subtypes(a);
    item_cell* y = index_subtypes(b);
    for (; x && y; x = x->next, y = y->next) {
        if (is_static_range(x->node) && is_static_range(y->node) &&
            get_length(x->node, nullptr) != get_length(y->node, nullptr))
            return false;
    }
    // Both chains must end together: one index against two fails here even when the first pair had
    // equal lengths.
    return !x && !y;
}

bool no_null_index_range(decl_node* array) {
    for (item_cell* cell = index_subtypes(array); cell; cell = cell->next)
        if (is_static_range(cell->node) && get_length(cell->node, nullptr) == 0) return false;
    return true;
}

bool contains_unconstrained(decl_node* type) {
    if (!type || !type->payload) return false;
    switch (type->kind) {
    case kind_record_type:
        for (item_cell* cell = type->as<record_type_payload>()->elements; cell; cell = cell->next)
            if (cell->node && contains_unconstrained(ident_type(cell->node))) return true;
        return false;
    case kind_constrained_array:
        return contains_unconstrained(type->as<array_type_payload>()->element_type);
    case kind_unconstrained_array:
        return true;
    default:
        return false;
    }
}

bool is_resolved_type(decl_node* type) {
    // Each round strips subtypes down to a base and then steps into the element type, so an array
    // of arrays is followed until a resolution function, a non-array or a multi-dimensional array
    // ends the walk.
    while (type) {
        while (type->kind == kind_subtype && type->payload) {
            auto* subtype = type->as<subtype_payload>();
            if (subtype->resolution) return true;
            if (!subtype->base) break;
            type = subtype->base;
        }
        if (!is_array_kind(type->kind) || !type->payload) return false;
        auto* array = type->as<array_type_payload>();
        if (array->dimensions != 1) return false;
        type = array->element_type;
    }
    return false;
}

}  // namespace tarn
