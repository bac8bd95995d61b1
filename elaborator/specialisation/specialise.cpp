/*
 * Makes copies of subprograms whose formals are unconstrained, fitted to the actuals of a call.
 * needs_specialization decides whether a call qualifies, find_specialization looks for an earlier
 * copy that fits, and specialize builds a new one. The copies of a subprogram hang in a chain in
 * the shared state; specialize does not enter its result there, so chain_specialization has to be
 * called for later calls to find it. Actuals that are named constants are written into the copy,
 * where pass 3 can fold them.
 */
#include "elaborator/specialisation/specialise.h"

#include "core/files.h"
#include "core/memory.h"
#include "core/static_eval.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/evaluator/evaluator.h"
#include "elaborator/loading/units.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

ElabState& state() { return elab().state; }

// Follows subtypes to the type beneath. The limit of 1000 steps ends the walk even if the chain is
// circular.
decl_node* through_subtypes(decl_node* type) {
    for (int guard = 0; type && type->kind == kind_subtype && type->payload && guard < 1000; ++guard)
        type = type->as<subtype_payload>()->base;
    return type;
}

// Null means that the index is not a subtype with a payload. unconstrained() skips such an index,
// while same_range counts it as a mismatch.
range_record* index_range(const item_cell* index) {
    decl_node* n = index ? index->node : nullptr;
    if (!n || n->kind != kind_subtype || !n->payload) return nullptr;
    return n->as<subtype_payload>()->constraint;
}

association_payload* association(decl_node* node) {
    return node && node->kind == kind_association && node->payload
               ? node->as<association_payload>()
               : nullptr;
}

bool names_formal(const association_payload* a) { return a->formal && a->formal->name != 0; }

// The association that gives the actual of the formal at `position`: one
// that names it, else the positional one at that place.
association_payload* matching_actual(item_cell* actuals, const decl_node* formal, int position) {
    for (item_cell* c = actuals; c; c = c->next)
        if (association_payload* a = association(c->node))
            if (names_formal(a) && a->formal->name == formal->name) return a;
    // No association names the formal, so its place counts. With actuals (x, c => y), formal b at
    // place 1 finds the association for c there and gets null, which means that it has no actual.
    int at = 0;
    for (item_cell* c = actuals; c; c = c->next, ++at) {
        if (at != position) continue;
        association_payload* a = association(c->node);
        return a && !names_formal(a) ? a : nullptr;
    }
    return nullptr;
}

// The actual's own type: the named object's, a single operand's, else the
// type the analyzer recorded.
decl_node* actual_type(const association_payload* a) {
    if (a->actual_kind == 0 && a->actual_name) return ident_type(a->actual_name);
    if (a->actual_kind == 2 && a->actual_expr && a->actual_expr->op == 0 && a->actual_expr->operand)
        return ident_type(a->actual_expr->operand);
    return a->actual_type;
}

// A named constant given as the actual.
decl_node* actual_constant(const association_payload* a) {
    if (a->actual_kind != 0 || !a->actual_name) return nullptr;
    return a->actual_name->kind == kind_constant && a->actual_name->payload ? a->actual_name
                                                                           : nullptr;
}

decl_node* formal_type(decl_node* formal) {
    if (!formal || !formal->payload) return nullptr;
    switch (formal->kind) {
    case kind_variable: return formal->as<object_payload>()->object_type;
    case kind_signal: return formal->as<signal_payload>()->signal_type;
    case kind_constant:
    case kind_generic_constant: return formal->as<value_record>()->type;
    case kind_file_object: return formal->as<file_object_payload>()->file_type;
    default: return nullptr;
    }
}

bool fixed(const decl_node* formal) { return formal->flags & flag_fixed_formal; }

// Reads back the constant that specialize_formal stored as a leaf in the initial value.
decl_node* fixed_constant(decl_node* formal) {
    if (formal->kind != kind_variable || !formal->payload) return nullptr;
    expr_node* e = formal->as<object_payload>()->initial;
    return e && e->op == 0 ? e->operand : nullptr;
}

// Two different nodes count as the same when their values are equal, so a copy can serve calls
// that name different constants.
bool same_constant(decl_node* a, decl_node* b) {
    if (a == b) return true;
    if (!a || !b || !a->payload || !b->payload) return false;
    return const_eq(a->as<value_record>(), b->as<value_record>());
}

// Decides whether one formal of an existing copy can serve an actual. Take an integer formal fixed
// to a constant of value 8: a constant of value 8 fits, one of value 9 or a signal does not. An
// unfixed variable formal refuses a constant, so that such a call gets a copy with the constant
// fixed in it. Without an actual, only an unfixed formal fits.
bool formal_fits(decl_node* formal, association_payload* actual) {
    if (!actual) return !fixed(formal);
    decl_node* type = actual_type(actual);
    decl_node* own = formal_type(formal);
    if (!type || !own || !same_constraint(type, own)) return false;
    decl_node* constant = actual_constant(actual);
    if (fixed(formal)) return constant && same_constant(constant, fixed_constant(formal));
    return !(formal->kind == kind_variable && constant);
}

// Formals without a node still advance the position, which keeps the places in step with the
// actuals.
bool fits(decl_node* copy, item_cell* actuals) {
    int position = 0;
    for (item_cell* f = copy->as<subprogram_payload>()->parameters; f; f = f->next, ++position)
        if (f->node && !formal_fits(f->node, matching_actual(actuals, f->node, position)))
            return false;
    return true;
}

// The copy of a formal (marked by the region's marking) made for its actual.
decl_node* specialize_formal(decl_node* formal, association_payload* actual) {
    formal->flags |= flag_replaced;
    decl_node* copy = copy_node(formal);
    if (!actual) {
        // No actual will be passed for this formal, so its copy is no longer marked as part of the
        // interface.
        copy->flags &= ~object_flag::interface_object;
        return copy;
    }
    decl_node* constant = actual_constant(actual);
    if (constant && copy->kind == kind_variable) {
        copy->flags |= flag_fixed_formal;
        // The constant replaces the default value, and together with the flag it is what
        // fixed_constant and formal_fits later look for.
        copy->as<object_payload>()->initial = new_leaf(constant);
        return copy;
    }
    // Only an unconstrained formal takes its actual's subtype.
    decl_node* type = actual_type(actual);
    if (!type || !unconstrained(formal_type(formal))) return copy;
    if (copy->kind == kind_variable) copy->as<object_payload>()->object_type = type;
    if (copy->kind == kind_signal) copy->as<signal_payload>()->signal_type = type;
    return copy;
}

// Builds a new list of the same length and order. The cells are copied because the source
// subprogram keeps its own parameter list.
item_cell* specialize_params(item_cell* formals, item_cell* actuals) {
    item_cell* out = nullptr;
    item_cell** tail = &out;
    int position = 0;
    for (item_cell* f = formals; f; f = f->next, ++position) {
        auto* cell = alloc_record<item_cell>();
        *cell = *f;
        cell->next = nullptr;
        if (f->node && f->node->payload)
            cell->node = specialize_formal(f->node, matching_actual(actuals, f->node, position));
        *tail = cell;
        tail = &cell->next;
    }
    return out;
}

// Pass 3 over the new copy alone, so that its fixed formals fold; its
// result type becomes the type of its last return.
void fold_copy(decl_node* copy, stmt_record* statements) {
    ElabState& s = state();
    PassGuard pass(3);
    bool descend = s.descend_called_bodies;
    // Keeps pass 3 from going into the bodies called from this copy. The old setting is put back
    // at the end.
    s.descend_called_bodies = false;
    // Cleared first so that a return type left by another body is not taken for this one. If the
    // scan meets no return, the result type stays as it was.
    s.last_return_type = nullptr;
    auto* p = copy->as<subprogram_payload>();
    scan_region(p->region);
    push_scope(p->region, copy);
    scan(statements);
    pop_scope();
    if (p->result_type && s.last_return_type) p->result_type = s.last_return_type;
    s.last_return_type = nullptr;
    s.descend_called_bodies = descend;
}

}  // namespace

// Goes beyond unconstrained arrays: a record counts if one of its elements does, and a constrained
// array counts if its element type does or if a bound or direction is not locally static. An index
// of n - 1 downto 0 with a non-static n therefore gives true. Subtype nodes are not followed and
// give false. A null type is fatal, so callers test for it first.
bool unconstrained(decl_node* type) {
    if (!type) fatal("C0034 : Internal error in unconstrained");
    switch (type->kind) {
    case kind_unconstrained_array: return true;
    case kind_record_type:
        for (item_cell* c = type->payload ? type->as<record_type_payload>()->elements : nullptr; c;
             c = c->next) {
            decl_node* element = c->node;
            if (element && element->payload && element->kind == kind_record_element &&
                element->as<object_payload>()->object_type &&
                unconstrained(element->as<object_payload>()->object_type))
                return true;
        }
        return false;
    case kind_constrained_array: {
        if (!type->payload) return false;
        auto* a = type->as<array_type_payload>();
        for (item_cell* c = a->indexes; c; c = c->next) {
            range_record* r = index_range(c);
            if (!r) continue;
            if (r->direction_expr && !locally_static(r->direction_expr)) return true;
            if (r->kind == range_expr &&
                !(locally_static(r->left_expr) && locally_static(r->right_expr)))
                return true;
        }
        return a->element_type && unconstrained(a->element_type);
    }
    default: return false;
    }
}

// Only integer ranges can be equal; one with bounds still held as expressions gives false. 7
// downto 0 and 0 to 7 already differ in their bounds. If a direction expression is missing, it
// must be missing on both sides.
bool same_range(const range_record* a, const range_record* b) {
    if (!a || !b || a->kind != range_integer || b->kind != range_integer) return false;
    if (a->left_int != b->left_int || a->right_int != b->right_int) return false;
    if (!a->direction_expr || !b->direction_expr) return a->direction_expr == b->direction_expr;
    return static_value(a->direction_expr) == static_value(b->direction_expr);
}

// Compares constraints, not type identity. Arrays are compared index by index and records element
// by element, after subtypes are stripped from both sides. Other pairs agree unless one of them is
// an unconstrained array, so two scalar types give true.
bool same_constraint(decl_node* a, decl_node* b) {
    a = through_subtypes(a);
    b = through_subtypes(b);
    if (!a || !b) return false;
    if (a->kind == kind_constrained_array && b->kind == kind_constrained_array && a->payload &&
        b->payload) {
        item_cell* y = b->as<array_type_payload>()->indexes;
        for (item_cell* x = a->as<array_type_payload>()->indexes; x; x = x->next, y = y->next)
            if (!y || !same_range(index_range(x), index_range(y))) return false;
        return true;
    }
    if (a->kind == kind_record_type && b->kind == kind_record_type && a->payload && b->payload) {
        item_cell* y = b->as<record_type_payload>()->elements;
        for (item_cell* x = a->as<record_type_payload>()->elements; x; x = x->next, y = y->next) {
            if (!y) return false;
            if (x->node && y->node && x->node->payload && y->node->payload &&
                !same_constraint(x->node->as<object_payload>()->object_type,
                                 y->node->as<object_payload>()->object_type))
                return false;
        }
        return true;
    }
    return a->kind != kind_unconstrained_array && b->kind != kind_unconstrained_array;
}

bool needs_specialization(item_cell* actuals, decl_node* subprogram) {
    if (!elab().options.specialise || !subprogram || !subprogram->payload) return false;
    // Remembers the negative answer, so the formals are examined only once for a subprogram that
    // has none to specialise.
    if (subprogram->flags & flag_formals_constrained) return false;
    bool any = false;
    for (item_cell* f = subprogram->as<subprogram_payload>()->parameters; f && !any; f = f->next)
        if (decl_node* type = formal_type(f->node)) any = unconstrained(type);
    if (!any) {
        subprogram->flags |= flag_formals_constrained;
        return false;
    }
    // The loop runs on after wanted turns false, because it also stores the type it found in each
    // association. An actual whose type is unknown or itself unconstrained rules the copy out.
    bool wanted = true;
    for (item_cell* c = actuals; c; c = c->next) {
        association_payload* a = association(c->node);
        if (!a || a->actual_kind == 3) continue;
        decl_node* type = actual_type(a);
        if (!type) {
            wanted = false;
            continue;
        }
        a->actual_type = type;
        if (unconstrained(type)) wanted = false;
    }
    return wanted;
}

// The chain leads from the subprogram to its newest copy and from each copy to the one made before
// it. The walk ends at a node without an entry.
decl_node* find_specialization(item_cell* actuals, decl_node* subprogram) {
    auto& chain = state().specialisations;
    for (auto it = chain.find(subprogram); it != chain.end(); it = chain.find(it->second))
        if (fits(it->second, actuals)) return it->second;
    return nullptr;
}

// Puts the copy at the front of the chain. After copies c1 and then c2 of f, the entries are f to
// c2 and c2 to c1.
void chain_specialization(decl_node* subprogram, decl_node* copy) {
    auto& chain = state().specialisations;
    auto it = chain.find(subprogram);
    if (it != chain.end()) {
        // Read out before the insertion, so the iterator is not used once the map has changed.
        decl_node* next = it->second;
        chain[copy] = next;
    }
    chain[subprogram] = copy;
}

// The subprogram must have a payload. Region and formals are copied before the body, and the
// copied region is relinked after it. The copy needs a payload of its own, because the source's
// parameters are still read after the copy's have been replaced.
elab_unit* specialize(item_cell* actuals, decl_node* subprogram, stmt_record* body) {
    auto* source = subprogram->as<subprogram_payload>();
    decl_node* copy = fresh_node(subprogram);
    auto* p = copy->as<subprogram_payload>();
    p->region = copy_decl_list(source->region, true);
    mark_region(p->region, true);
    p->parameters = specialize_params(source->parameters, actuals);
    copy_subtypes_list(p->region);
    stmt_record* statements = copy_body(body);
    relink_region(p->region);
    // The marks on the source's formals are taken off only when the copying and relinking are
    // done.
    for (item_cell* f = source->parameters; f; f = f->next)
        if (f->node) clear_copy_marks(f->node);
    elab_unit* unit = new_code_unit(copy, statements);
    // The copy counts as coming from the same file as its source.
    unit->origin = subprogram->origin;
    fold_copy(copy, statements);
    return unit;
}

}  // namespace tarn::elab
