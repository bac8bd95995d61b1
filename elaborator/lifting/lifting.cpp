/*
 * Turns references from nested subprograms to objects of the enclosing one into explicit
 * parameters. For each nested subprogram, pass 11 collects the objects used, pass 10 redirects the
 * uses to new formals, and pass 12 adds matching actuals to the calls. The work goes from the
 * outside in, so an object used several levels down is handed on one level at a time. The passes
 * talk to collect_uplevel_ref and extend_lifted_call through ElabState, which holds the collected
 * objects, the current target and its actuals.
 */
#include "elaborator/lifting/lifting.h"

#include <functional>
#include <vector>

#include "core/code_stream_reader.h"
#include "core/memory.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/loading/units.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

ElabState& state() { return elab().state; }

subprogram_payload* subprogram_of(decl_node* node) {
    return node && node->kind == kind_subprogram && node->payload ? node->as<subprogram_payload>()
                                                                  : nullptr;
}

bool lifted_kind(int kind) {
    return kind_in(kind, {kind_signal, kind_variable, kind_constant, kind_file_object});
}

// The subprograms declared in a subprogram's region, in region order.
std::vector<decl_node*> nested_subprograms(decl_node* subprogram) {
    std::vector<decl_node*> out;
    subprogram_payload* p = subprogram_of(subprogram);
    for (decl_cell* c = p ? (p->region ? p->region->first : nullptr) : nullptr; c; c = c->next)
        if (subprogram_of(c->node)) out.push_back(c->node);
    return out;
}

// The objects of a subprogram that the subprograms nested in it may reach.
void flag_candidates(decl_node* subprogram, bool on) {
    subprogram_payload* p = subprogram_of(subprogram);
    auto flag = [on](decl_node* n) {
        if (!n) return;
        if (on)
            n->flags |= flag_uplevel_candidate;
        else
            n->flags &= ~flag_uplevel_candidate;
    };
    // Parameters are flagged whatever their kind, which includes formals added by an earlier
    // lifting. The caller must have checked that the node is a subprogram.
    for (item_cell* c = p->parameters; c; c = c->next) flag(c->node);
    for (decl_cell* c = p->region ? p->region->first : nullptr; c; c = c->next)
        if (c->node && lifted_kind(c->node->kind)) flag(c->node);
}

// The body of a subprogram: its collected code unit, else its loaded one.
stmt_record* body_of(decl_node* subprogram) {
    elab_unit* unit = find_body_unit(subprogram);
    if (!unit) unit = find_unit_of_node(subprogram);
    return unit ? unit->statements : nullptr;
}

// The current pass over the bodies nested in a subprogram, innermost
// first, then over its own declarations and body.
void scan_nested_bodies(decl_node* subprogram) {
    // Uses in deeper bodies count as well, because the object has to pass through this subprogram
    // to reach them.
    for (decl_node* n : nested_subprograms(subprogram)) scan_nested_bodies(n);
    scan_region(subprogram_of(subprogram)->region);
    scan(body_of(subprogram));
}

// A new formal of mode inout standing for `object` in the nested subprogram.
decl_node* new_formal(decl_node* object, decl_node* subprogram) {
    decl_node* formal = fresh_node(object);
    // The mode is inout because the nested body may read the object, write it or both. The working
    // flags inherited from the object are dropped, or the formal would start out as already
    // collected or replaced.
    formal->flags = (formal->flags & ~(object_flag::mode_mask | flag_uplevel_collected |
                                       flag_uplevel_candidate | flag_replaced)) |
                    object_flag::interface_object | mode_inout;
    if (formal->kind == kind_variable) formal->as<object_payload>()->initial = nullptr;
    subprogram_payload* p = subprogram_of(subprogram);
    auto* cell = alloc_record<item_cell>();
    cell->node = formal;
    // Adding at the end leaves the positions of the existing formals alone, so positional
    // associations still fit.
    item_cell** tail = &p->parameters;
    while (*tail) tail = &(*tail)->next;
    *tail = cell;
    if (!p->region) p->region = new_decl_list();
    add_decl(p->region, formal);
    return formal;
}

// Pass 12 with `target`'s calls extended by `actuals`.
void extend_calls(decl_node* target, const std::vector<decl_node*>& actuals,
                  const std::function<void()>& walk) {
    ElabState& s = state();
    // The target is set only around the walk; with a null target extend_lifted_call leaves calls
    // as they are.
    s.lift_target = target;
    s.lifted_actuals = actuals;
    {
        PassGuard guard(12);
        walk();
    }
    s.lift_target = nullptr;
    s.lifted_actuals.clear();
}

void lift_subprogram(decl_node* nested, stmt_record* enclosing_body) {
    ElabState& s = state();
    push_scope(subprogram_of(nested)->region, nested);
    s.uplevel_refs.clear();
    {
        PassGuard guard(11);
        scan_nested_bodies(nested);
    }
    // Collected newest first.
    std::vector<decl_node*> objects(s.uplevel_refs.rbegin(), s.uplevel_refs.rend());
    s.uplevel_refs.clear();
    std::vector<decl_node*> formals;
    // The object loses its collected flag here so that a sibling subprogram can collect it again.
    // The replaced mark and the copy word steer pass 10 to the new formal.
    for (decl_node* object : objects) {
        decl_node* formal = new_formal(object, nested);
        object->flags &= ~flag_uplevel_collected;
        object->flags |= flag_replaced;
        copy_word(object) = formal;
        formals.push_back(formal);
    }
    if (!objects.empty()) {
        {
            PassGuard guard(10);
            scan_nested_bodies(nested);
        }
        // The redirection must end before the enclosing body is walked, since that body goes on
        // using the object itself.
        for (decl_node* object : objects) {
            object->flags &= ~flag_replaced;
            copy_word(object) = nullptr;
        }
        s.extended_calls.clear();
        // Calls of the subprogram from within its own bodies pass on its new formals, while calls
        // in the enclosing body pass the original objects. Both walks share one set of extended
        // calls, so a call met twice is still extended once.
        extend_calls(nested, formals, [&] { scan_nested_bodies(nested); });
        extend_calls(nested, objects, [&] { scan(enclosing_body); });
        s.extended_calls.clear();
    }
    pop_scope();
}

}  // namespace

void lift_uplevel_refs(decl_node* subprogram, stmt_record* body) {
    if (!subprogram_of(subprogram)) return;
    std::vector<decl_node*> nested = nested_subprograms(subprogram);
    if (nested.empty()) return;
    flag_candidates(subprogram, true);
    for (decl_node* n : nested) lift_subprogram(n, body);
    // The flags go before the recursion, so each level collects objects of its direct parent only.
    // If P holds x and R inside Q inside P uses it, Q first gets a formal for x, and lifting Q
    // then gives R a formal for that one.
    flag_candidates(subprogram, false);
    for (decl_node* n : nested) lift_uplevel_refs(n, body_of(n));
}

void lift_collected_bodies() {
    ElabState& s = state();
    for (auto* list : {&s.bodies_a, &s.bodies_b})
        for (elab_unit* u : *list) {
            subprogram_payload* p = subprogram_of(u->node);
            // Deeper subprograms are reached by the recursion in lift_uplevel_refs, so starting
            // from them here would process them twice.
            if (p && p->level == 1) lift_uplevel_refs(u->node, u->statements);
        }
}

// The collected flag keeps an object used many times down to a single formal.
void collect_uplevel_ref(decl_node* node) {
    if ((node->flags & flag_uplevel_candidate) && !(node->flags & flag_uplevel_collected)) {
        node->flags |= flag_uplevel_collected;
        state().uplevel_refs.push_back(node);
    }
}

void extend_lifted_call(decl_node* callee, item_cell** associations) {
    ElabState& s = state();
    if (!associations || !callee || callee != s.lift_target) return;
    // The address of the association list identifies the call, and a second visit ends here.
    if (!s.extended_calls.insert(associations).second) return;
    add_lifted_actuals(associations);
}

// Each actual is associated by name, so the order of the added formals does not matter: q(a) with
// lifted x becomes q(a, x => x). This relies on the formal bearing the same name as the object
// passed.
void add_lifted_actuals(item_cell** associations) {
    item_cell** tail = associations;
    while (*tail) tail = &(*tail)->next;
    for (decl_node* object : state().lifted_actuals) {
        decl_node* a = new_anon_node(kind_association);
        auto* p = a->as<association_payload>();
        p->actual_kind = 0;
        p->actual_name = object;
        p->actual_type = ident_type(object);
        p->formal = alloc_record<formal_record>();
        p->formal->name = object->name;
        auto* cell = alloc_record<item_cell>();
        cell->node = a;
        *tail = cell;
        tail = &cell->next;
    }
}

}  // namespace tarn::elab
