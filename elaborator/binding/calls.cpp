/*
 * Redirects the node named by a call to the subprogram body it resolves to, one call at a time,
 * steered by the pass number in the shared elaboration state. bind_call finds the body by name,
 * origin, unit and profile, chooses a specialised or a shared unit for it, and hands that unit to
 * walk_body. The walk scans the body's own statements, so calls found there may bring further
 * bodies into the same pass, and the pass number kept in the unit stops a second walk.
 */
#include "elaborator/binding/calls.h"

#include "core/memory.h"
#include "core/name_table.h"
#include "elaborator/elab_context.h"
#include "elaborator/lifting/lifting.h"
#include "elaborator/loading/units.h"
#include "elaborator/specialisation/specialise.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

ElabState& state() { return elab().state; }

// The walk of a called body, once per pass.
void walk_body(elab_unit* body) {
    ElabState& s = state();
    if (!body || body->state == s.pass || !s.descend_called_bodies) return;
    // Set before the scan, so that a body reached again from its own statements is turned away by
    // the test above instead of being walked without end.
    body->state = s.pass;
    // Saved and put back rather than set to false, since a walk begun inside another called body
    // must leave the flag true for the outer one.
    bool previous = s.walking_called_body;
    s.walking_called_body = true;
    decl_node* subprogram = body->node;
    if (subprogram && subprogram->payload) scan_region(subprogram->as<subprogram_payload>()->region);
    scan(body->statements);
    s.walking_called_body = previous;
    if (subprogram && subprogram->payload) {
        auto* p = subprogram->as<subprogram_payload>();
        if (p->result_type && s.last_return_type) p->result_type = s.last_return_type;
    }
}

// Subprograms the simulator provides itself: no body is looked for.
bool provided_without_body(const decl_node* callee) {
    switch (callee->name) {
    case id_endline:
    case id_endfile:
    case id_value:
    case id_now:
    case id_image:
    case 494:  // f_to_int
    case 495:  // f_to_real
    case id_ax_run_init:
    case id_ax_sim:
    case id_readline:
    case id_writeline:
    case id_read:
    case id_write:
    case id_deallocate: return true;
    default: return callee->name == state().file_open_id || callee->name == state().file_close_id;
    }
}

// Pass 2 with -ss: the call bound to a specialised copy of the body, an
// existing one when one fits; none when no copy is wanted.
elab_unit* bind_specialization(decl_node** slot, item_cell* actuals, elab_unit* body) {
    decl_node* head = body->node;
    if (decl_node* found = find_specialization(actuals, head)) {
        *slot = found;
        // If no unit is found for the copy the result is null, and bind_call goes on with the
        // shared body and writes the slot again.
        return find_body_unit(found);
    }
    if (!needs_specialization(actuals, head)) return nullptr;
    elab_unit* unit = specialize(actuals, head, body->statements);
    chain_specialization(head, unit->node);
    (head->flags & flag_body_read ? state().bodies_a : state().bodies_b).push_front(unit);
    *slot = unit->node;
    return unit;
}

// A placeholder keeps its profile in object_id. A callee without a payload gives -1, on which
// bind_call leaves the call as it is.
int profile_of(const decl_node* callee) {
    if (callee->kind == kind_placeholder) return callee->object_id;
    return callee->payload ? callee->as<subprogram_payload>()->profile : -1;
}

}  // namespace

void bind_call(decl_node** slot, item_cell** associations, bool specialise) {
    ElabState& s = state();
    decl_node* callee = slot ? *slot : nullptr;
    int pass = s.pass;
    if (pass == 12) {
        extend_lifted_call(callee, associations);
        return;
    }
    if (!callee || (pass != 1 && pass != 2)) return;
    if (callee->kind != kind_placeholder && callee->kind != kind_subprogram) return;
    if (callee->kind == kind_subprogram && (callee->flags & flag_foreign)) return;
    int profile = profile_of(callee);
    if (profile == -1) return;
    elab_unit* body = find_body(callee->name, callee->origin, callee->unit, profile);
    // Slot and callee change together, so that the tests and lookups below work on the declared
    // node.
    if (body && callee->kind == kind_placeholder) *slot = callee = body->node;
    if (!body) {
        if (provided_without_body(callee)) return;
        if (callee->kind == kind_placeholder) {
            if (decl_node* foreign = find_global_foreign(callee->name, profile)) {
                *slot = foreign;
                return;
            }
        }
    } else if (!(body->node->flags & flag_body_read)) {
        if (elab_unit* own = find_unit_of_node(callee)) body = own;
    }
    if (pass == 1) {
        if (!body && !is_pending(callee)) {
            note_unit_time(callee->origin);
            add_pending(callee);
        }
        return;
    }
    if (!body) return;
    elab_unit* unit = nullptr;
    if (specialise && associations && elab().options.specialise)
        unit = bind_specialization(slot, *associations, body);
    if (unit) {
        walk_body(unit);
        s.last_return_type = nullptr;
        return;
    }
    // Looked up before a unit is made, so that calls of one body can share its unit.
    unit = find_body_unit(body->node);
    if (!unit) {
        unit = new_code_unit(body->node, body->statements);
        unit->origin = body->origin;
        (body->node->flags & flag_body_read ? s.bodies_a : s.bodies_b).push_front(unit);
    }
    *slot = body->node;
    walk_body(unit);
    s.last_return_type = nullptr;
}

}  // namespace tarn::elab
