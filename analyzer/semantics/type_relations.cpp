/*
 * Works out the type of a declaration, name, call or association, and decides whether two types
 * match. ident_type dispatches on the node's kind and recurses through prefixes. The strict and
 * the loose relation first strip subtypes, and in some cases arrays, and then compare names,
 * payloads or designated types. Both signal failure by returning error_type, which the is_ forms
 * turn into a bool. The expected types form a stack in the analyzer's TypeContext; pushes and pops
 * must nest, and typeincontext reads the stack to give a literal its type.
 */
#include "analyzer/semantics/type_relations.h"

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/semantics/root_scope.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/expressions/constant_aggregates.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"

namespace tarn {

namespace {

constexpr int id_null_access = 330;  // the type of the predefined constant null

decl_node* error_type() { return error_nodes().error_type; }

// Compares the node itself, not its name: the placeholder is one node per analyzer.
bool is_error_type(const decl_node* type) { return type == error_nodes().error_type; }

// The record's element nodes in declaration order.
item_cell* record_elements(decl_node* record) {
    return record->payload ? record->as<record_type_payload>()->elements : nullptr;
}

decl_node* designated_type(decl_node* access) {
    return access->payload ? access->as<access_type_payload>()->designated : nullptr;
}

// An array subtype made by a constraint stands for its unconstrained base.
decl_node* unconstrained_base(decl_node* type) {
    // Without a recorded base_array the constrained type stands for itself, so the result is null
    // only if `type` is.
    if (type->kind == kind_constrained_array && (type->flags & subtype_flag::constrains_base)) {
        decl_node* base = type->as<array_type_payload>()->base_array;
        if (base) return base;
    }
    return type;
}

// Two nodes over one payload are one type under two names. A missing payload must not count, or
// any two nodes without one would match; universal types are left to the tests by name.
bool shares_payload(const decl_node* a, const decl_node* b) {
    return a->kind != kind_universal_type && b->kind != kind_universal_type && a->payload &&
           a->payload == b->payload;
}

bool is_string_name(int name) { return name == id_universal_string || name == id_string; }

// Two access types: null matches every access type, others by designated type.
bool access_types_match(decl_node* a, decl_node* b) {
    // The null test comes first because the comparison below fails when either designated type is
    // missing.
    if (a->name == id_null_access || b->name == id_null_access) return true;
    return is_compatible(designated_type(a), designated_type(b));
}

// The returned error_type is the failure value of both relations; callers compare against it
// instead of getting a separate flag.
decl_node* mismatch(bool report) {
    if (report) print_error("C0050 : Type mismatch");
    return error_type();
}

// Rules for a missing argument, shared by both relations; true when decided.
bool missing_argument(decl_node* a, decl_node* b, bool report, decl_node*& result) {
    // With one type missing the other becomes the result, so the caller can go on with the type it
    // knows. That result does not look like a failure, which is why is_compatible and is_related
    // test for null themselves before calling.
    if (!a) {
        if (report) print_error("C0050 : Type mismatch");
        result = b ? b : error_type();
        return true;
    }
    if (!b) {
        if (report) print_error("C0050 : Type mismatch");
        result = a;
        return true;
    }
    return false;
}

// The type of the element that selected name `node` picks from a value of
// `type` (through an access value).
decl_node* selected_element_type(decl_node* node, decl_node* type) {
    auto* p = node->as<selected_name_payload>();
    bool named = node->flags & selected_name_flag::has_suffix;
    if (type->kind == kind_access_type) {
        // An access prefix without a suffix denotes the whole designated object. With a suffix the
        // access value is followed implicitly, and the search below runs over the designated
        // record.
        decl_node* designated = designated_type(type);
        if (!named) return designated ? designated : error_type();
        type = designated ? designated : error_type();
    } else if (!named) {
        return error_type();
    }
    if (type->kind == kind_record_type)
        for (item_cell* cell = record_elements(type); cell; cell = cell->next)
            if (cell->node && cell->node->name == p->suffix) return ident_type(cell->node);
    // An unknown element gets the type of the placeholder interface object instead of null, so the
    // selection still has a type to go on with.
    return ident_type(error_nodes().error_interface);
}

// The type of a chain of selections from an object, typed from its
// innermost prefix outward.
decl_node* object_selection_type(decl_node* node) {
    decl_node* prefix = node->as<selected_name_payload>()->prefix;
    // Recurses directly instead of through ident_type, which would enter selected_type and walk
    // down to the root again at each level. For V.a.b the type of V is found first, then that of
    // element a, then that of b.
    decl_node* type = prefix && prefix->kind == kind_selected_name && prefix->payload
                          ? object_selection_type(prefix)
                          : ident_type(prefix);
    return selected_element_type(node, type ? type : error_type());
}

// The type of a selected name: of the declaration it names in a region, or
// of the element it selects from an object. Whether the chain starts at a
// region is asked once, not at every level.
decl_node* selected_type(decl_node* node) {
    if (!node->payload) return error_type();
    decl_node* root = name_prefix(node);
    // With a region at the root, as in P.c for a package P, the name is resolved to its
    // declaration. A null from a failed resolution becomes error_type in ident_type.
    if (root && is_region_owner_kind(root->kind)) return ident_type(resolve_selected(node));
    return object_selection_type(node);
}

decl_node* indexed_type(decl_node* node) {
    decl_node* type = ident_type(node->as<indexed_name_payload>()->prefix);
    // Indexing through an access value follows it implicitly. An access type without a designated
    // type stays as it is, fails the array test and ends as null, which ident_type turns into
    // error_type.
    if (type->kind == kind_access_type && designated_type(type)) type = designated_type(type);
    type = base_type(type);
    if (type && is_array_kind(type->kind)) return type->as<array_type_payload>()->element_type;
    return nullptr;
}

// The type of a slice: computed once, an anonymous constrained array whose
// one index subtype is INTEGER constrained by the slice range.
decl_node* slice_type(decl_node* node) {
    auto* p = node->as<slice_name_payload>();
    // The stored node makes repeated questions about one slice return the same type, so no second
    // anonymous type is created for it.
    if (p->slice_type) return p->slice_type;
    decl_node* type = ident_type(p->prefix);
    if (type->kind == kind_access_type && designated_type(type)) type = designated_type(type);
    type = base_type(type);
    if (!type || !is_array_kind(type->kind)) return error_type();
    auto* array = type->as<array_type_payload>();
    decl_node* slice = new_anon_node(kind_constrained_array);
    auto* s = slice->as<array_type_payload>();
    s->dimensions = 1;
    s->element_type = array->element_type;
    // The slice is tied to the unconstrained array directly: a slice of an already constrained
    // subtype takes over that subtype's base_array and does not point at the subtype.
    // unconstrained_base therefore needs only one step. An array that was declared constrained has
    // no such base, and the slice then gets none.
    if (type->kind == kind_unconstrained_array) {
        slice->flags |= subtype_flag::constrains_base;
        s->base_array = type;
    } else if (type->flags & subtype_flag::constrains_base) {
        slice->flags |= subtype_flag::constrains_base;
        s->base_array = array->base_array;
    }
    decl_node* index = new_anon_node(kind_subtype);
    index->as<subtype_payload>()->base = standard().integer_subtype;
    // The range is shared with the slice name, not copied.
    index->as<subtype_payload>()->constraint = p->range;
    auto* cell = alloc_record<item_cell>();
    cell->node = index;
    s->indexes = cell;
    // Stored only once the type is complete. The error return above leaves the slot empty, so a
    // later call tries again.
    p->slice_type = slice;
    return slice;
}

decl_node* association_type(decl_node* node) {
    auto* p = node->as<association_payload>();
    // Kind 2 has its type recorded in the association, while for kind 0 it is derived from the
    // name on each call. Other kinds have none here, and ident_type then answers error_type.
    if (p->actual_kind == 2) return p->actual_type;
    if (p->actual_kind == 0) return ident_type(p->actual_name);
    return nullptr;
}

}  // namespace

decl_node* base_type(decl_node* type) {
    // A subtype whose base is missing ends the walk and is returned itself, so a non-null argument
    // always gives a non-null result.
    while (type && type->kind == kind_subtype && type->payload) {
        decl_node* base = type->as<subtype_payload>()->base;
        if (!base) break;
        type = base;
    }
    return type;
}

decl_node* element_base_type(decl_node* type) {
    type = base_type(type);
    // An array of arrays of BIT gives BIT when the inner array is the element type itself. An
    // array without an element type is returned as it stands.
    while (type && is_array_kind(type->kind) && type->payload) {
        decl_node* element = type->as<array_type_payload>()->element_type;
        if (!element) break;
        type = element;
    }
    return base_type(type);
}

decl_node* compatible_type(decl_node* a, decl_node* b, bool report) {
    decl_node* result;
    if (missing_argument(a, b, report, result)) return result;
    a = base_type(a);
    b = base_type(b);
    // One scalar or record type: the common case, decided at once.
    if (a == b && a->kind != kind_access_type && !is_array_kind(a->kind)) return a;
    // Keeps the base type of the first argument for the result, because `a` is replaced below by
    // an unconstrained base or an element type that serves only for the comparison.
    decl_node* matched = a;
    a = unconstrained_base(a);
    b = unconstrained_base(b);
    // An anonymous array has no name to compare, so both sides are reduced to their elements: an
    // anonymous array of INTEGER matches a named array of INTEGER because both come down to one
    // name. After this reduction the mirrored test below normally finds no arrays left.
    if (a->name == id_anonymous && is_array_kind(a->kind) && is_array_kind(b->kind)) {
        a = element_base_type(a);
        b = element_base_type(b);
    }
    if (b->name == id_anonymous && is_array_kind(a->kind) && is_array_kind(b->kind)) {
        a = element_base_type(a);
        b = element_base_type(b);
    }
    // base_array is taken as found, so subtypes are stripped once more before kinds and names are
    // compared.
    a = base_type(a);
    b = base_type(b);
    bool match;
    if (a->kind == kind_access_type && b->kind == kind_access_type) {
        match = access_types_match(a, b);
    } else {
        // Equal names are enough, so two loaded copies of one type match although their nodes
        // differ. The string cases let a string type match an array whose elements come down to
        // CHARACTER, in either order.
        match = a->name == b->name || shares_payload(a, b) || is_error_type(a) ||
                is_error_type(b) ||
                (is_string_name(a->name) && is_array_kind(b->kind) &&
                 element_base_type(b)->name == id_character) ||
                (is_string_name(b->name) && is_array_kind(a->kind) &&
                 element_base_type(a)->name == id_character);
    }
    return match ? matched : mismatch(report);
}

bool is_compatible(decl_node* a, decl_node* b) {
    if (!a || !b) return false;
    // Needed before the call: for an error type as `a`, compatible_type succeeds by returning that
    // same error type, which would read as a mismatch.
    if (is_error_type(a)) return true;
    return !is_error_type(compatible_type(a, b, false));
}

decl_node* related_type(decl_node* a, decl_node* b, bool report) {
    decl_node* result;
    if (missing_argument(a, b, report, result)) return result;
    // The arguments as written are kept: `given` is the result, subtype included, and both names
    // are needed by the universal test after `a` and `b` have been reduced.
    decl_node* given = a;
    decl_node* given_b = b;
    a = base_type(a);
    b = base_type(b);
    bool match = false;
    if (a->kind == kind_access_type && b->kind == kind_access_type) {
        match = access_types_match(a, b);
    } else {
        // Arrays are reduced only against arrays and scalars only against scalars. Two array types
        // with INTEGER elements are thus related, whereas INTEGER and an array of INTEGER need one
        // of the later rules.
        if (is_array_kind(a->kind) == is_array_kind(b->kind)) {
            a = element_base_type(a);
            b = element_base_type(b);
            match = a == b || a->name == b->name;
        }
        // A universal type as written (not reached through a subtype's base)
        // is related to arrays of its kind of scalars.
        auto both_universal = [&](int universal) {
            return (given->name == universal || given_b->name == universal) &&
                   element_base_type(a)->name == universal &&
                   element_base_type(b)->name == universal;
        };
        match = match || shares_payload(a, b) || both_universal(id_universal_integer) ||
                both_universal(id_universal_real) || is_error_type(a) || is_error_type(b) ||
                (a->name == id_universal_string && b->name == id_character) ||
                (b->name == id_universal_string && a->name == id_character);
    }
    return match ? given : mismatch(report);
}

bool is_related(decl_node* a, decl_node* b) {
    if (!a || !b) return false;
    // As in is_compatible, an error type that succeeds would otherwise be taken for the failure
    // value.
    if (is_error_type(a)) return true;
    return !is_error_type(related_type(a, b, false));
}

bool type_accepts(decl_node* context, decl_node* value) {
    // Reducing the context to its element type lets the parts of an aggregate match: a context
    // that is an array of records with an INTEGER and a BOOLEAN element accepts a BOOLEAN through
    // the record's second element. Access types are not followed, which keeps the recursion from
    // running around linked records. A null context accepts nothing.
    decl_node* element = element_base_type(context);
    if (is_compatible(element, value)) return true;
    if (element && element->kind == kind_record_type)
        for (item_cell* cell = record_elements(element); cell; cell = cell->next)
            if (cell->node && type_accepts(ident_type(cell->node), value)) return true;
    return false;
}

decl_node* typeincontext(int literal_class) {
    const StandardCells& cells = standard();
    decl_node* fallback;
    switch (literal_class) {
    case id_boolean: fallback = cells.boolean_type; break;
    case id_integer: fallback = cells.integer_subtype; break;
    case id_real: fallback = cells.real_subtype; break;
    default: fatal("C0034 : Internal error: typeincontext");
    }
    decl_node* wanted = element_base_type(fallback);
    for (const context_cell* cell = context_types(); cell; cell = cell->next) {
        decl_node* type = cell->type;
        // The innermost related scalar wins. With BOOLEAN on top and a subtype of INTEGER below
        // it, an integer literal passes over BOOLEAN and takes that subtype. Error types must be
        // skipped explicitly because is_related accepts them for anything.
        if (type && !is_array_kind(type->kind) && !is_error_type(type) && is_related(type, wanted))
            return type;
    }
    return fallback;
}

decl_node* ident_type(decl_node* node) {
    if (!node) return nullptr;
    decl_node* type = nullptr;
    // Tested before the payload, so a type that has none yet still answers with itself. Null comes
    // back only for a null node; every other failure ends as error_type.
    if (is_type_kind(node->kind)) return node;
    if (!node->payload && node->kind != kind_selected_name) return error_type();
    switch (node->kind) {
    case kind_enum_literal:
    case kind_constant:
    case kind_generic_constant: type = node->as<value_record>()->type; break;
    case kind_secondary_unit:
    case kind_primary_unit: type = node->as<unit_payload>()->unit_type; break;
    case kind_variable:
    case kind_allocated_object:
    case kind_record_element: type = node->as<object_payload>()->object_type; break;
    case kind_signal: type = node->as<signal_payload>()->signal_type; break;
    case kind_alias: type = node->as<alias_payload>()->alias_subtype; break;
    case kind_attribute: type = node->as<attribute_payload>()->attribute_type; break;
    case kind_file_object: type = node->as<file_object_payload>()->file_type; break;
    case kind_selected_name: type = selected_type(node); break;
    case kind_indexed_name: type = indexed_type(node); break;
    case kind_slice_name: type = slice_type(node); break;
    case kind_attribute_name: type = attrib_type(node); break;
    // A procedure has no result type, so its type comes out as error_type.
    case kind_subprogram: type = node->as<subprogram_payload>()->result_type; break;
    case kind_association: type = association_type(node); break;
    case kind_aggregate: type = node->as<aggregate_payload>()->type; break;
    case kind_call: type = ident_type(node->as<call_payload>()->subprogram); break;
    default: break;
    }
    return type ? type : error_type();
}

decl_node* resolve_selected(decl_node* node) {
    if (!node || node->kind != kind_selected_name) return node;
    auto* p = node->as<selected_name_payload>();
    // The prefix is resolved first, from the innermost name outward. If it is no region the result
    // is the prefix itself: V.x on a variable V denotes V. A name not found in its region gives
    // null, which passes unchanged through the outer levels.
    decl_node* prefix = resolve_selected(p->prefix);
    if (prefix && is_region_owner_kind(prefix->kind))
        return find_decl(ident_scope(prefix), p->suffix);
    return prefix;
}

decl_node* name_prefix(decl_node* node) {
    while (node && node->kind == kind_selected_name && node->payload)
        node = node->as<selected_name_payload>()->prefix;
    return node;
}

TypeContext::~TypeContext() {
    // Both lists are released, since popped cells move to the free list and are not returned to
    // the allocator before this point.
    for (context_cell* list : {top, free_cells}) {
        while (list) {
            context_cell* next = list->next;
            zfree(list);
            list = next;
        }
    }
}

void push_context_type(decl_node* type) {
    TypeContext& c = analyzer().type_context;
    context_cell* cell = c.free_cells;
    if (cell)
        c.free_cells = cell->next;
    else
        cell = static_cast<context_cell*>(zalloc(sizeof(context_cell)));
    // A null type may be pushed; the readers of the stack treat such an entry as matching nothing.
    cell->type = type;
    cell->next = c.top;
    c.top = cell;
}

decl_node* pop_context_type() {
    TypeContext& c = analyzer().type_context;
    context_cell* cell = c.top;
    if (!cell) fatal("C0034 : Internal error: pop_context_type");
    c.top = cell->next;
    cell->next = c.free_cells;
    c.free_cells = cell;
    // The cell is already on the free list, but its type stays intact until the next push reuses
    // it. Pointers obtained from context_types must not be kept across a pop for the same reason.
    return cell->type;
}

const context_cell* context_types() { return analyzer().type_context.top; }

NoExpectedType::NoExpectedType() : hidden_(analyzer().type_context.top) {
    // Only the top pointer is cleared and the cells stay allocated. Pushes made while the guard
    // lives start a new stack and must be popped before it ends, because the destructor overwrites
    // the top.
    analyzer().type_context.top = nullptr;
}

NoExpectedType::~NoExpectedType() { analyzer().type_context.top = hidden_; }

double token_value() { return analyzer().scanner.current.number; }

}  // namespace tarn
