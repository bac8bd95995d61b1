/*
 * Finds the type of a declaration or name by recursion over its node, and decides whether two
 * types fit together. ident_type is the centre: indexed, sliced and selected names go to helpers
 * that ask it for the type of their prefix and then peel off subtypes, access types or array
 * levels. Many failures yield the shared error_type placeholder, which is recognised by its
 * address, so init_scopes must have run before. Typing a slice also declares a new array type in
 * the current region.
 */
#include "elaborator/names/type_relations.h"

#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "elaborator/elab_context.h"
#include "elaborator/names/scopes.h"
#include "elaborator/walker/node_marks.h"

namespace tarn::elab {

namespace {

constexpr int id_null_type = 330;  // the type of null

decl_node* error_type() { return elab().scopes.placeholders.error_type; }

// The guard ends the walk on a chain that loops back on itself; the result is then whichever node
// was reached.
decl_node* through_subtypes(decl_node* type) {
    for (int guard = 0; type && type->kind == kind_subtype && type->payload && guard < 10000;
         ++guard)
        type = type->as<subtype_payload>()->base;
    return type;
}

// Removes one access level and passes other types through unchanged, so callers can treat a
// pointer to an object like the object.
decl_node* designated(decl_node* type) {
    if (type && type->kind == kind_access_type && type->payload)
        return type->as<access_type_payload>()->designated;
    return type;
}

bool is_array(const decl_node* t) { return t && is_array_kind(t->kind); }

// Reads the payload as an array's without looking at the kind, so the caller has to check that
// first.
decl_node* element_of(decl_node* array) {
    return array && array->payload ? array->as<array_type_payload>()->element_type : nullptr;
}

decl_node* indexed_type(decl_node* node) {
    decl_node* t =
        through_subtypes(designated(ident_type(node->as<indexed_name_payload>()->prefix)));
    if (t && t->kind == kind_unconstrained_array) return element_of(t);
    if (t && t->kind == kind_constrained_array) {
        decl_node* e = element_of(t);
        // For a constrained array whose element type is itself an unconstrained array, the index
        // reaches through to the inner element type.
        if (e && e->kind == kind_unconstrained_array) return element_of(e);
        return e;
    }
    return error_type();
}

decl_node* slice_type(decl_node* node) {
    auto* p = node->as<slice_name_payload>();
    // The type is kept in the slice node. Without this, each query would declare another anonymous
    // array, and two queries on one slice would give different nodes.
    if (p->slice_type) return p->slice_type;
    decl_node* t = through_subtypes(designated(ident_type(p->prefix)));
    if (!is_array(t)) return error_type();
    decl_node* type = declare(id_anonymous, kind_constrained_array);
    auto* a = type->as<array_type_payload>();
    // Records the unconstrained array behind the slice, also for a slice of a constrained array.
    // compatible_type compares through it, and reads base_array only under the flag, so the two
    // are set together.
    if (t->kind == kind_unconstrained_array) {
        type->flags |= flag_has_base_array;
        a->base_array = t;
    } else if (t->flags & flag_has_base_array) {
        type->flags |= flag_has_base_array;
        a->base_array = t->as<array_type_payload>()->base_array;
    }
    a->dimensions = 1;
    a->element_type = element_of(t);
    // The index subtype rests on the integer subtype, whatever index type the sliced array has.
    decl_node* index = new_anon_node(kind_subtype);
    index->as<subtype_payload>()->base = standard().integer_subtype;
    index->as<subtype_payload>()->constraint = p->range;
    auto* cell = alloc_record<item_cell>();
    cell->node = index;
    a->indexes = cell;
    p->slice_type = type;
    return type;
}

decl_node* selected_type(decl_node* node) {
    decl_node* prefix = name_prefix(node);
    // With a region owner such as a package as innermost prefix, the name denotes a declaration in
    // that region, not a record element.
    if (prefix && is_region_owner_kind(prefix->kind)) return ident_type(resolve_selected(node));
    auto* p = node->as<selected_name_payload>();
    decl_node* t = ident_type(p->prefix);
    // With bit 0 clear the selection is a dereference: the prefix must have an access type, and
    // the suffix is not consulted.
    if (!(node->flags & 0x1)) {
        t = through_subtypes(t);
        return t && t->kind == kind_access_type ? designated(t) : error_type();
    }
    // Subtypes are removed on both sides of the dereference, because the access type and the
    // record it designates may each be reached through one.
    t = through_subtypes(designated(through_subtypes(t)));
    if (t && t->kind == kind_record_type && t->payload)
        for (item_cell* c = t->as<record_type_payload>()->elements; c; c = c->next)
            if (c->node && c->node->name == p->suffix) return ident_type(c->node);
    return ident_type(elab().scopes.placeholders.error_object);
}

}  // namespace

decl_node* name_prefix(decl_node* node) {
    while (node && node->kind == kind_selected_name && node->payload)
        node = node->as<selected_name_payload>()->prefix;
    return node;
}

// A type is its own type. Other nodes may give none, for instance without a payload, and a kind
// not listed here is fatal.
decl_node* ident_type(decl_node* node) {
    if (!node) return nullptr;
    if (is_type_kind(node->kind)) return node;
    switch (node->kind) {
    case kind_enum_literal:
    case kind_constant:
    case kind_generic_constant: return node->payload ? node->as<value_record>()->type : nullptr;
    case kind_secondary_unit:
    case kind_primary_unit: return node->payload ? node->as<unit_payload>()->unit_type : nullptr;
    case kind_variable:
    case kind_signal:
    case kind_allocated_object:
    case kind_record_element:
        return node->payload ? node->as<object_payload>()->object_type : nullptr;
    case kind_alias: return node->payload ? node->as<alias_payload>()->alias_subtype : nullptr;
    case kind_file_object:
        return node->payload ? node->as<file_object_payload>()->file_type : nullptr;
    case kind_selected_name: return selected_type(node);
    case kind_indexed_name: return indexed_type(node);
    case kind_slice_name: return slice_type(node);
    case kind_attribute_name: {
        decl_node* attribute = node->as<attribute_name_payload>()->attribute;
        return attribute && attribute->payload ? attribute->as<attribute_payload>()->attribute_type
                                               : error_type();
    }
    case kind_subprogram:
        return node->payload ? node->as<subprogram_payload>()->result_type : nullptr;
    case kind_association: {
        auto* p = node->as<association_payload>();
        // Kind 2 stores the type directly and kind 0 a name to be typed; other kinds of actual
        // give none.
        if (p->actual_kind == 2) return p->actual_type;
        if (p->actual_kind == 0) return ident_type(p->actual_name);
        return nullptr;
    }
    case kind_aggregate: return node->as<aggregate_payload>()->type;
    case kind_call: return ident_type(node->as<call_payload>()->subprogram);
    default: fatal("C0034 : Internal error : ident_type");
    }
}

// An array of arrays of T gives T, not the inner array.
decl_node* elem_base_type(decl_node* type) {
    type = through_subtypes(type);
    for (int guard = 0; is_array(type) && guard < 10000; ++guard) type = element_of(type);
    return through_subtypes(type);
}

decl_node* compatible_type(decl_node* a, decl_node* b) {
    // A missing type takes the other one's place here, whereas types_compatible refuses it.
    if (!a || !b) return a ? a : b ? b : error_type();
    decl_node* result = through_subtypes(a);
    // Takes a constrained array back to its unconstrained one, so arrays of different lengths over
    // the same base compare equal.
    auto base = [](decl_node* t) {
        t = through_subtypes(t);
        if (t && t->kind == kind_constrained_array && (t->flags & flag_has_base_array) &&
            t->payload)
            t = t->as<array_type_payload>()->base_array;
        return t;
    };
    decl_node* x = base(a);
    decl_node* y = base(b);
    // An anonymous array, such as a slice's type, has no name to compare, so both sides are
    // reduced to their element types.
    if (x && y && is_array(x) && is_array(y) &&
        (a->name == id_anonymous || b->name == id_anonymous)) {
        x = through_subtypes(elem_base_type(x));
        y = through_subtypes(elem_base_type(y));
    }
    if (!x || !y) return error_type();
    decl_node* err = error_type();
    // An error type on either side passes, which keeps one mistake from causing further reports.
    // Two universal types do not match by sharing a payload; they need the same name.
    bool compatible = x->name == y->name ||
                      (x->kind != kind_universal_type && y->kind != kind_universal_type &&
                       x->payload && x->payload == y->payload) ||
                      x == err || y == err;
    auto string_like = [](decl_node* t) {
        return t->name == id_universal_string || t->name == id_string;
    };
    auto character_array = [](decl_node* t) {
        if (!is_array(t)) return false;
        decl_node* e = elem_base_type(t);
        return e && e->name == id_character;
    };
    if (!compatible)
        compatible =
            (string_like(x) && character_array(y)) || (string_like(y) && character_array(x));
    // The type of null fits each access type; otherwise the designated types decide, by recursion.
    if (!compatible && x->kind == kind_access_type && y->kind == kind_access_type)
        compatible = x->name == id_null_type || y->name == id_null_type ||
                     types_compatible(designated(x), designated(y));
    return compatible ? result : err;
}

bool types_compatible(decl_node* a, decl_node* b) {
    if (!a || !b) return false;
    // When a is the error type, compatible_type returns error_type even for a match, so that case
    // has to be tested first.
    return a == error_type() || compatible_type(a, b) != error_type();
}

}  // namespace tarn::elab
